// What the window and quillbox-card do when memory runs out: the command ends with a file error
// that names the file where one was being read or written, in plain words where none was, and
// no file is left half-written. The allocations are made to fail by size (AllocFault), as on a
// machine with that much memory left.
#include "AllocFault.h"
#include "CardBuilder.h"
#include "CardFiles.h"
#include "CardSlots.h"
#include "ScriptedHost.h"
#include "TempDir.h"

#include "app/CQuillboxDlg.h"
#include "cli/RunCli.h"
#include "res/Resource.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace testsupport;
namespace fs = std::filesystem;

constexpr std::size_t kFourMiB = 4u << 20;

struct Result {
    int code;
    std::string out;
    std::string err;
};

// Runs the tool with allocations of at least failFrom bytes failing.
Result CliShortOfMemory(const std::vector<std::string>& args, std::size_t failFrom) {
    std::ostringstream out;
    std::ostringstream err;
    int code = 0;
    {
        allocfault::Scope scope(failFrom);
        code = RunCli(args, out, err);
        EXPECT_TRUE(allocfault::Failed()) << "no allocation was large enough to fail";
    }
    return {code, out.str(), err.str()};
}

class LowMemory : public testing::Test {
protected:
    // A Memory Library file of 1,000 empty entries (8 MiB, sparse): reading it keeps them all.
    std::string LargeLibrary() {
        const std::string path = dir.File("large.mlb");
        std::ofstream(path).close();
        fs::resize_file(path, 1000 * kMlbEntrySize);
        return path;
    }

    TempDir dir;
};

TEST_F(LowMemory, TheToolNamesTheFileItCouldNotRead) {
    const std::string path = LargeLibrary();
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"list", path}, {"convert", path, dir.File("out.gme")}}) {
        SCOPED_TRACE(args[0]);
        const Result r = CliShortOfMemory(args, kFourMiB);
        EXPECT_EQ(r.code, kExitFileError);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "Cannot read " + path + ": not enough memory\n");
    }
    EXPECT_FALSE(fs::exists(dir.File("out.gme")));
}

// Writing into a file in place keeps its old bytes in memory; without room for them the file
// stays as it was.
TEST_F(LowMemory, TheToolNamesTheFileItCouldNotWriteAndLeavesItAsItWas) {
    const std::string src = dir.File("src.mcd");
    WriteBytes(src, NewCardFile(kFormatMCD, {NumberedSave(1)}));
    const std::string dst = dir.File("large.gme");
    std::ofstream(dst).close();
    fs::resize_file(dst, 8u << 20);
    fs::create_hard_link(dst, dir.File("second.gme")); // so that the write goes in place
    const Result r = CliShortOfMemory({"convert", "--force", src, dst}, kFourMiB);
    EXPECT_EQ(r.code, kExitFileError);
    EXPECT_EQ(r.err, "Cannot write " + dst + ": not enough memory\n");
    EXPECT_EQ(fs::file_size(dst), 8u << 20);
    EXPECT_EQ(ReadBytes(dst), Bytes(8u << 20, 0));
    EXPECT_EQ(ListFolder(dir.Path()),
              (std::vector<std::string>{"large.gme", "second.gme", "src.mcd"}));
}

// The listing of 15 saves with their icons needs more than 64 KiB of text; reading the card
// needs no single block that large.
TEST_F(LowMemory, TheToolSaysSoInPlainWordsWhereNoFileWasAtStake) {
    CardBuilder full;
    for (int p = 0; p < cardlayout::kSlotCount; ++p) {
        full.Save(p, NumberedSave(p));
    }
    const std::string path = dir.File("full.mcd");
    WriteBytes(path, full.File(kFormatMCD));
    const Result r = CliShortOfMemory({"list", "--json", path}, 64u << 10);
    EXPECT_EQ(r.code, kExitFileError);
    EXPECT_EQ(r.err, "Not enough memory to finish this command\n");
}

TEST_F(LowMemory, TheWindowNamesTheFileItCouldNotOpenAndGoesOn) {
    const std::string path = LargeLibrary();
    ScriptedHost host;
    CQuillboxDlg dlg;
    host.Start(dlg);
    host.ExpectOpenDialog().AnswerPath(path);
    host.ExpectAfxMessageBox("Cannot read " + path + ": not enough memory");
    {
        allocfault::Scope scope(kFourMiB);
        dlg.SendMessage(WM_COMMAND, BN_CLICKED, IDC_OPEN);
        EXPECT_TRUE(allocfault::Failed());
    }
    host.VerifyScriptDone();
    ASSERT_NE(dlg.m_pCard1, nullptr);
    EXPECT_EQ(dlg.m_pCard1->m_strFileName, path);
    EXPECT_EQ(host.ListView(IDC_LIST1).GetItemCount(), 0);

    // The window goes on: with memory to spare, the same file opens (it holds no saves, and its
    // entries, which belong to none, are pointed out).
    host.ExpectOpenDialog().AnswerPath(path);
    host.ExpectAfxMessageBox(testing::HasSubstr("has problems that saving the card would change"));
    dlg.SendMessage(WM_COMMAND, BN_CLICKED, IDC_OPEN);
    EXPECT_EQ(host.Text(IDC_BLOCKCOUNT), "0");
}

// A handler that runs out of memory anywhere else.
class OutOfMemoryDialog : public CDialog {
public:
    OutOfMemoryDialog() : CDialog(IDD_QUILLBOX_DIALOG) {}

protected:
    bool OnWndMsg(UINT message, int nCode, int nId) override {
        if (message == WM_COMMAND && nId == IDC_OPEN) {
            throw std::bad_alloc();
        }
        return CDialog::OnWndMsg(message, nCode, nId);
    }
};

TEST(LowMemoryWindow, AHandlerShortOfMemoryIsReportedInPlainWords) {
    ScriptedHost host;
    OutOfMemoryDialog dlg;
    host.Start(dlg);
    host.ExpectAfxMessageBox("Not enough memory to finish this command.")
        .WithType(MB_OK | MB_ICONEXCLAMATION);
    dlg.SendMessage(WM_COMMAND, BN_CLICKED, IDC_OPEN);
}

} // namespace
