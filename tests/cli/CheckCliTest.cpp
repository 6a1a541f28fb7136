// quillbox-card check, run in-process.
#include "cli/RunCli.h"

#include "CliRun.h"

#include "CardBuilder.h"
#include "CardFiles.h"
#include "TempDir.h"
#include "platform/CFile.h"
#include "platform/SaveJournal.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace testsupport;

using clitest::Cli;
using clitest::Result;

TEST(CheckCli, ACleanCardExitsZeroAndProblemsExitOneOneLineEach) {
    TempDir dir;
    const std::string clean = dir.File("clean.mcd");
    WriteBytes(clean, CardBuilder().Chain({0, 1}, NumberedSave(1)).File(kFormatMCD));
    Result r = Cli({"check", clean});
    EXPECT_EQ(r.code, kExitDone) << r.err;
    EXPECT_EQ(r.out, "no problems found\n");

    // Cut short, as a DexDrive file of a bad transfer is.
    const std::string cut = dir.File("cut.gme");
    Bytes bytes = CardBuilder().Chain({0, 1}, NumberedSave(1)).File(kFormatGME);
    bytes.resize(kGmeHeaderSize + cardlayout::kBlockSize * 2);
    WriteBytes(cut, bytes);
    r = Cli({"check", cut});
    EXPECT_EQ(r.code, kExitRefused);
    // Its directory is all there, its header (zeros here) says nothing.
    EXPECT_EQ(r.out,
              "the file is 114688 bytes shorter than a GME file (134976 bytes) (a save would "
              "change this)\n"
              "DexDrive header: the states of 15 positions disagree with the directory, the "
              "first at position 0 (a save would change this)\n");

    r = Cli({"check", "--json", cut});
    EXPECT_EQ(r.code, kExitRefused);
    const auto doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(doc["file"], cut);
    EXPECT_EQ(doc["format"], "gme");
    ASSERT_EQ(doc["findings"].size(), 2u);
    EXPECT_EQ(doc["findings"][0]["kind"], "file-length");
    EXPECT_EQ(doc["findings"][0]["position"], -1);
    EXPECT_EQ(doc["findings"][0]["changed_by_save"], true);
    EXPECT_EQ(doc["findings"][1]["kind"], "dexdrive-header");
    EXPECT_EQ(doc["findings"][1]["position"], 0);

    r = Cli({"check", dir.File("missing.mcd")});
    EXPECT_EQ(r.code, kExitFileError);
    EXPECT_NE(r.err.find("missing.mcd"), std::string::npos);
}

// A card that a save in place left torn, with the old card kept in another file: list says so
// beside the saves it still shows, check as its first finding; both name that file.
TEST(CheckCli, ACardTornByAnInterruptedSaveNamesTheOldCard) {
    TempDir dir;
    const std::string card = dir.File("card.mcd");
    const Bytes before = CardBuilder().Chain({0, 1}, NumberedSave(1)).File(kFormatMCD);
    WriteBytes(card, before);
    std::string copy;
    {
        CFile file(card, CFile::Mode::Read);
        CSaveJournal journal(card, file.GetStateUnhashed(), before, 0x1234);
        journal.Keep(); // as a power cut keeps it
        copy = journal.Path();
    }
    Bytes torn = before;
    std::fill(torn.begin() + 100, torn.end(), std::uint8_t{0});
    WriteBytes(card, torn); // in place: the same file

    Result r = Cli({"list", card});
    EXPECT_EQ(r.code, kExitDone) << r.err;
    EXPECT_EQ(r.err, "An interrupted save left the previous contents of " + card + " in " + copy +
                         "; copy that file over the card to have them back, or delete it to keep "
                         "the card as it is.\n");
    r = Cli({"check", "--json", card});
    EXPECT_EQ(r.code, kExitRefused);
    const auto doc = nlohmann::json::parse(r.out);
    ASSERT_FALSE(doc["findings"].empty());
    EXPECT_EQ(doc["findings"][0]["kind"], "interrupted-save");
    EXPECT_EQ(doc["findings"][0]["text"].get<std::string>(),
              "an interrupted save left the previous contents in " + copy +
                  "; copy that file over the card to have them back, or delete it to keep the "
                  "card as it is");
    EXPECT_EQ(ReadBytes(copy), before);

    // Deleting the copy ends it.
    std::filesystem::remove(copy);
    r = Cli({"list", card});
    EXPECT_EQ(r.err, "");
}

} // namespace
