// quillbox-card convert of several cards into a folder, run in-process on card files in a
// temporary folder.
#include "cli/RunCli.h"

#include "CliRun.h"

#include "CardBuilder.h"
#include "CardFiles.h"
#include "TempDir.h"
#include "cardfile/CMemCard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::Bytes;
using testsupport::CardBuilder;
using testsupport::NumberedSave;
using testsupport::WriteBytes;
namespace fs = std::filesystem;

using clitest::Cli;
using clitest::Result;

// A card holding saves numbered nFirst.. at positions 0.., one block each.
Bytes Card(CardFormat format, int nFirst, int nSaves) {
    CardBuilder card;
    for (int i = 0; i < nSaves; ++i) {
        card.Save(i, NumberedSave(nFirst + i));
    }
    return card.File(format);
}

std::vector<testsupport::SaveBlocks> SavesOf(const std::string& path, CardFormat format) {
    return testsupport::LiveSaveBlocks(*testsupport::LoadCard(path, format));
}

class BatchConvertTest : public ::testing::Test {
protected:
    BatchConvertTest() { fs::create_directory(Out()); }

    std::string Write(const std::string& name, const Bytes& bytes) {
        const std::string path = m_dir.File(name);
        WriteBytes(path, bytes);
        return path;
    }
    std::string Path(const std::string& name) const { return m_dir.File(name); }
    std::string Out() const { return m_dir.File("out"); }
    std::string Out(const std::string& name) const { return Out() + "/" + name; }

    std::vector<std::string> OutList() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Out())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    testsupport::TempDir m_dir;
};

// Refusals and file errors are told per card and the rest still convert; the exit status is the
// worst met. Each target is the source's name with the target format's extension in place of its
// own, and a short card is refused as the single convert refuses it.
TEST_F(BatchConvertTest, EachCardConvertsOnItsOwnAndTheWorstStatusIsTheCommands) {
    struct Source {
        std::string name;
        CardFormat format;
    };
    const std::vector<Source> good = {{"one.mcd", kFormatMCD},
                                      {"two.gme", kFormatGME},
                                      {"three.mcr", kFormatMCD}, // any other extension reads as mcd
                                      {"four.ddf", kFormatDDF},
                                      {"five", kFormatMCD}};
    std::vector<std::string> args = {"convert", "--to", "mem"};
    for (int i = 0; const Source& s : good) {
        args.push_back(Write(s.name, Card(s.format, 10 * i++, 2)));
    }
    const std::string same = Write("same.mem", Card(kFormatMEM, 90, 1));
    const std::string missing = Path("missing.mcd");
    Bytes shortCard = Card(kFormatMCD, 95, 1);
    shortCard.resize(shortCard.size() / 2);
    const std::string incomplete = Write("short.mcd", shortCard);
    args.insert(args.end(), {same, missing, incomplete, Out()});

    const Result r = Cli(args);
    EXPECT_EQ(r.code, kExitFileError) << r.err;
    EXPECT_EQ(r.out, Out("one.mem") + "\n" + Out("two.mem") + "\n" + Out("three.mem") + "\n" +
                         Out("four.mem") + "\n" + Out("five.mem") + "\n" +
                         "converted 5 of 8 cards; 2 refused, 1 failed\n");
    EXPECT_NE(r.err.find(same + ": 类型相同!不必转换\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\n" + missing + ": "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(incomplete + ": " + incomplete + " is incomplete"), std::string::npos)
        << r.err;
    // Counting cards is for a terminal only.
    EXPECT_EQ(r.err.find("[1/8]"), std::string::npos) << r.err;

    EXPECT_EQ(OutList(), (std::vector<std::string>{"five.mem", "four.mem", "one.mem", "three.mem",
                                                   "two.mem"}));
    for (const Source& s : good) {
        const std::string stem = s.name.substr(0, s.name.find('.'));
        EXPECT_EQ(SavesOf(Out(stem + ".mem"), kFormatMEM), SavesOf(Path(s.name), s.format))
            << s.name;
    }

    // Run again, every target is there: refused without --force, updated with it.
    const Result again = Cli({"convert", "--to", "mem", Path("one.mcd"), Path("two.gme"), Out()});
    EXPECT_EQ(again.code, kExitRefused);
    EXPECT_EQ(again.out, "converted 0 of 2 cards; 2 refused, 0 failed\n");
    EXPECT_NE(again.err.find(Path("one.mcd") + ": " + Out("one.mem") +
                             " exists; use --force to write into it\n"),
              std::string::npos)
        << again.err;
    const Result forced =
        Cli({"convert", "--force", "--to", "mem", Path("one.mcd"), Path("two.gme"), Out()});
    EXPECT_EQ(forced.code, kExitDone) << forced.err;
    EXPECT_EQ(forced.out, Out("one.mem") + "\n" + Out("two.mem") + "\n" +
                              "converted 2 of 2 cards; 0 refused, 0 failed\n");
}

// One SRC and a DST that is a folder (with or without its trailing "/") convert into the folder;
// --to is needed there, as for several SRC, and several SRC need the folder to exist.
TEST_F(BatchConvertTest, AFolderOrSeveralSourcesMeanBatchMode) {
    const std::string card = Write("card.mcd", Card(kFormatMCD, 0, 3));
    const std::string other = Write("other.mcd", Card(kFormatMCD, 5, 1));

    const Result slash = Cli({"convert", "--to", "gme", card, Out() + "/"});
    EXPECT_EQ(slash.code, kExitDone) << slash.err;
    EXPECT_EQ(slash.out, Out("card.GME") + "\nconverted 1 of 1 card; 0 refused, 0 failed\n");
    EXPECT_EQ(SavesOf(Out("card.GME"), kFormatGME), SavesOf(card, kFormatMCD));

    const Result folder = Cli({"convert", "--to", "ddf", card, Out()});
    EXPECT_EQ(folder.code, kExitDone) << folder.err;
    EXPECT_EQ(folder.out, Out("card.DDF") + "\nconverted 1 of 1 card; 0 refused, 0 failed\n");

    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"convert", card, Out()}, {"convert", card, other, Out()}}) {
        const Result r = Cli(args);
        EXPECT_EQ(r.code, kExitUsage) << args.size();
        EXPECT_EQ(r.err,
                  "convert into a folder needs --to F\nTry 'quillbox-card convert --help'.\n");
    }

    const Result noFolder = Cli({"convert", "--to", "mem", card, other, Path("nowhere")});
    EXPECT_EQ(noFolder.code, kExitFileError);
    EXPECT_EQ(noFolder.out, "");
    EXPECT_NE(noFolder.err.find(Path("nowhere") + " is not a folder"), std::string::npos);
    EXPECT_EQ(OutList(), (std::vector<std::string>{"card.DDF", "card.GME"}));
    EXPECT_FALSE(fs::exists(Path("nowhere")));
    EXPECT_FALSE(fs::exists(Path("nowhere.mem")));
}

// Two sources of one name: the second would merge into what the first just wrote, so it is
// refused even with --force, and the first's saves stay as they were converted.
TEST_F(BatchConvertTest, ANameWrittenInTheRunIsNotWrittenAgain) {
    fs::create_directory(Path("b"));
    const std::string first = Write("card.mcd", Card(kFormatMCD, 0, 2));
    const std::string second = Write("b/card.gme", Card(kFormatGME, 7, 4));
    for (const bool force : {false, true}) {
        fs::remove_all(Out());
        fs::create_directory(Out());
        std::vector<std::string> args = {"convert", "--to", "mem", first, second, Out()};
        if (force) {
            args.insert(args.begin() + 1, "--force");
        }
        const Result r = Cli(args);
        EXPECT_EQ(r.code, kExitRefused) << force;
        EXPECT_EQ(r.out, Out("card.mem") + "\nconverted 1 of 2 cards; 1 refused, 0 failed\n");
        EXPECT_EQ(r.err,
                  second + ": " + Out("card.mem") + " was written from another card in this run\n");
        EXPECT_EQ(SavesOf(Out("card.mem"), kFormatMEM), SavesOf(first, kFormatMCD));
    }
}

TEST(ConvertToLibrary, SavesALibraryCannotHoldAreLeftOutAndNamed) {
    testsupport::TempDir dir;
    const std::string src = dir.File("card.mcd");
    testsupport::SaveSpec deleted = NumberedSave(2);
    deleted.state = 0xA1;
    WriteBytes(src, CardBuilder().Save(0, NumberedSave(1)).Save(1, deleted).File(kFormatMCD));
    const Result r = Cli({"convert", src, dir.File("lib.mlb")});
    EXPECT_EQ(r.code, kExitDone) << r.err;
    EXPECT_EQ(r.err, src + ": 1 save is left out: a Memory Library file keeps only saves in use "
                           "(undelete restores one the console deleted)\n");
    EXPECT_EQ(testsupport::LoadCard(dir.File("lib.mlb"), kFormatMLB)->CountLiveRecords(), 1);
}

} // namespace
