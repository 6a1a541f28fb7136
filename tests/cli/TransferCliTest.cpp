// quillbox-card copy, move, delete, clear and undelete, run in-process on card files in a temporary
// folder.
#include "cli/RunCli.h"

#include "CliRun.h"

#include "CardBuilder.h"
#include "CardFiles.h"
#include "TempDir.h"
#include "card/ByteAccess.h"
#include "cardfile/CMemCard.h"
#include "platform/FileFault.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testsupport::Bytes;
using testsupport::CardBuilder;
using testsupport::NumberedSave;
using testsupport::ReadBytes;
using testsupport::SaveSpec;
using testsupport::WriteBytes;
namespace fs = std::filesystem;

// Says "The other memory card is full". The same text answers both a target with no free block and
// one with fewer free blocks than the save needs. The tests compare standard error with the whole
// message and one newline, so any change of wording fails them.
const std::string kFull = "另一个记忆卡已满";
// Says "The other memory card already holds the same record!" Copy, move and import share this
// text.
const std::string kSame = "另一记忆卡已存在同样记录!";

using clitest::Cli;
using clitest::Result;

// The titles of the saves a card file lists.
std::vector<std::string> Titles(const std::string& path, CardFormat format) {
    std::vector<std::string> titles;
    const auto card = testsupport::LoadCard(path, format);
    // The loop ends at the null LiveRecord returns past the last save. An index here is the save
    // number the commands take, and saves deleted on the console are counted too.
    for (int n = 0; const CMemRecord* rec = card->LiveRecord(n); ++n) {
        titles.push_back(rec->m_strTitle);
    }
    return titles;
}

// A card image of one-block saves at positions 0.., then a save over `chain` blocks.
Bytes ImageFile(CardFormat format, const std::vector<SaveSpec>& saves, int chain = 0,
                const SaveSpec& chained = NumberedSave(90)) {
    // Positions run on without a gap, so the chain starts right after the single-block saves. Two
    // saves and a chain of 5 fill blocks 0 and 1, then 2 to 6. With chain left at 0 the chained
    // save is not written at all.
    CardBuilder card;
    int p = 0;
    for (const SaveSpec& s : saves) {
        card.Save(p++, s);
    }
    if (chain > 0) {
        std::vector<int> positions;
        for (int i = 0; i < chain; ++i) {
            positions.push_back(p++);
        }
        card.Chain(positions, chained);
    }
    return card.File(format);
}

// Gives n saves with consecutive numbers from nFirst: Numbered(10, 2) makes SAVE 10 and SAVE 11.
// Two cards whose ranges overlap hold the same save, so tests pick ranges such as 1.. and 10.. to
// keep cards apart.
std::vector<SaveSpec> Numbered(int nFirst, int n) {
    std::vector<SaveSpec> saves;
    for (int i = 0; i < n; ++i) {
        saves.push_back(NumberedSave(nFirst + i));
    }
    return saves;
}

// Each test gets a fixture object, and so a folder, of its own. The usual path is to write card
// files, run one command through Cli, check its exit code and both output streams, and then load
// the file from disk again, so that what is checked is what was really written.
class TransferCli : public ::testing::Test {
protected:
    // Returns the full path, because the commands print the path they were given and the tests
    // compare it. Some loops write the same name again and rely on the old content being replaced.
    std::string Write(const std::string& name, const Bytes& bytes) {
        const std::string path = m_dir.File(name);
        WriteBytes(path, bytes);
        return path;
    }

    testsupport::TempDir m_dir;
};

// Save numbers count from 0, so number 1 of SAVE 01 to SAVE 03 is SAVE 02. The two cards have
// different formats, so the save is also converted on its way, and it lands after the saves
// already there.
TEST_F(TransferCli, CopyAppendsTheSaveToTheTargetAndLeavesTheSourceAlone) {
    const std::string src = Write("src.mcd", ImageFile(kFormatMCD, Numbered(1, 3)));
    const std::string dst = Write("dst.gme", ImageFile(kFormatGME, Numbered(10, 2)));
    const Bytes srcBytes = ReadBytes(src);

    const Result r = Cli({"copy", src, "1", dst});
    ASSERT_EQ(r.code, kExitDone) << r.err;
    EXPECT_EQ(r.out, dst + "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_THAT(Titles(dst, kFormatGME), ElementsAre("SAVE 10", "SAVE 11", "SAVE 02"));
    EXPECT_EQ(ReadBytes(src), srcBytes);
}

TEST_F(TransferCli, RefusalsAreTheWindowsMessagesInTheWindowsOrderAndWriteNothing) {
    // The source holds SAVE 01 and SAVE 02 in one block each and SAVE 03 over five blocks, 2 to 6.
    // Save number 2 is therefore the one that does not fit into four free blocks.
    const std::string src =
        Write("src.mcd", ImageFile(kFormatMCD, Numbered(1, 2), 5, NumberedSave(3)));
    // Only the title differs from SAVE 01, so the refusal for this target shows that the title is
    // not what is compared.
    SaveSpec sameOtherTitle = NumberedSave(1);
    sameOtherTitle.title = "ANOTHER TITLE";
    Write("holds-same.mcd", ImageFile(kFormatMCD, {sameOtherTitle}));
    Write("full.mem", ImageFile(kFormatMEM, Numbered(20, 15)));
    // Five single blocks and a chain of ten use up all 15 blocks with only six saves. Room is thus
    // shown to be counted in blocks, not in saves.
    Write("full-in-blocks.ddf", ImageFile(kFormatDDF, Numbered(20, 5), 10));
    Write("four-free.mc", ImageFile(kFormatMC, Numbered(20, 11)));
    // Saves 2 to 12 leave four blocks free and include number 3, the five-block save of the
    // source. Both refusals would apply, which lets the case show which one comes first.
    Write("four-free-and-same.mc", ImageFile(kFormatMC, Numbered(2, 11)));
    struct Case {
        const char* dst;
        const char* n;
        std::string message;
    };
    // Together the rows fix the order of the checks: a target without a free block, then a save
    // number the source does not list, then too few free blocks for that save, then the same save
    // already there.
    const Case cases[] = {
        {"holds-same.mcd", "0", kSame},
        {"full.mem", "0", kFull},
        {"full.mem", "7", kFull}, // full before the save is looked for
        {"full-in-blocks.ddf", "0", kFull},
        {"four-free.mc", "2", kFull},          // the five-block save
        {"four-free-and-same.mc", "2", kFull}, // room comes before the same save
        {"four-free.mc", "7", src + " has no save 7 (it lists 3 saves)"},
    };
    // All runs share the same files, which works only because a refusal leaves them as they were.
    // The byte comparison after each run catches a change before a later case would build on it.
    for (const char* command : {"copy", "move"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(command) + " " + c.n + " onto " + c.dst);
            const std::string dst = m_dir.File(c.dst);
            const Bytes before = ReadBytes(dst);
            const Result r = Cli({command, src, c.n, dst});
            EXPECT_EQ(r.code, kExitRefused);
            EXPECT_EQ(r.err, c.message + "\n");
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(ReadBytes(dst), before);
        }
    }
    // The source is checked once after both commands: a refused move must not have deleted the
    // save it could not deliver.
    EXPECT_EQ(Titles(src, kFormatMCD), (std::vector<std::string>{"SAVE 01", "SAVE 02", "SAVE 03"}));
    // The six are the source and the five targets. The count also shows up a temporary file left
    // behind by a refused run.
    EXPECT_EQ(m_dir.List().size(), 6u) << "no file was made";

    // Four free blocks take a one-block save; a Memory Library takes a sixteenth.
    EXPECT_EQ(Cli({"copy", src, "1", m_dir.File("four-free.mc")}).code, kExitDone);
    const std::string mlb = Write("many.mlb", testsupport::MlbFile(Numbered(20, 15)));
    EXPECT_EQ(Cli({"copy", src, "2", mlb}).code, kExitDone);
    // The library already held 15 saves, as many as fill a card image, and the one added is the
    // five-block SAVE 03. The limit of 15 blocks does not hold for this format.
    EXPECT_EQ(Titles(mlb, kFormatMLB).size(), 16u);
}

// A console tells saves apart by file name, product code and save id, byte for byte: the title
// plays no part, on copy as on import.
TEST_F(TransferCli, TheSameSaveIsTheOneWithTheSameFileNameWhateverTheTitles) {
    // Each variant below changes one field of this save, so a different outcome can be put down to
    // that field alone.
    const SaveSpec held = NumberedSave(1);
    SaveSpec otherTitle = held;
    otherTitle.title = "SAVE 01  PLAYED 3:20";
    SaveSpec otherId = held;
    otherId.saveId = "GAME0099";
    // Differs from the held code in letter case only. A comparison that ignored case would wrongly
    // refuse it.
    SaveSpec otherCase = held;
    otherCase.productCode = "slus-00001";
    struct Case {
        const char* name;
        SaveSpec save;
        bool bRefused;
    };
    const Case cases[] = {
        {"same file name, another title", otherTitle, true},
        {"same code and title, another id", otherId, false},
        {"a code that differs in case only", otherCase, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string src = Write("src.mcd", ImageFile(kFormatMCD, {c.save}));
        // Removes the file exported for the previous case, so that the import reads this case's
        // save. On the first round there is no such file, which fs::remove accepts without an
        // error.
        fs::remove(m_dir.File("save.mcs"));
        ASSERT_EQ(Cli({"export", src, "0", m_dir.File("save.mcs")}).code, kExitDone);
        for (const bool bImport : {false, true}) {
            SCOPED_TRACE(bImport ? "import" : "copy");
            // The target is written afresh for both commands. Otherwise the import would meet the
            // save that the copy had just added and be refused for it.
            const std::string dst = Write("dst.gme", ImageFile(kFormatGME, {held}));
            const Result r = bImport ? Cli({"import", dst, m_dir.File("save.mcs")})
                                     : Cli({"copy", src, "0", dst});
            if (c.bRefused) {
                EXPECT_EQ(r.code, kExitRefused);
                EXPECT_EQ(r.err, kSame + "\n");
                EXPECT_EQ(Titles(dst, kFormatGME).size(), 1u);
            } else {
                EXPECT_EQ(r.code, kExitDone) << r.err;
                // For both accepted variants the title equals the held one, so the card ends up
                // listing SAVE 01 twice.
                EXPECT_THAT(Titles(dst, kFormatGME), ElementsAre(held.title, c.save.title));
            }
        }
    }
}

// Two Rayman saves on a real card share product code and title but not their ids: each goes
// onto a card that holds the other.
TEST_F(TransferCli, TwoRaymanSavesOfOneTitleGoOntoOneCard) {
    // Without the folder of real cards the test is skipped and not failed.
    const fs::path fixtures = testsupport::FixturesDir();
    if (fixtures.empty()) {
        GTEST_SKIP() << "no fixture cards";
    }
    const std::string src = (fixtures / "full-15-saves-jp.mcr").string();
    const std::string dst = m_dir.File("rayman.mcd");
    ASSERT_EQ(Cli({"new", dst}).code, kExitDone);
    // Number 5 goes first and number 2 second, so the order of the ids below also shows that a
    // copy is appended and not sorted by its place on the source.
    const Result first = Cli({"copy", src, "5", dst});
    ASSERT_EQ(first.code, kExitDone) << first.err;
    const Result r = Cli({"copy", src, "2", dst});
    EXPECT_EQ(r.code, kExitDone) << r.err;
    const auto card = testsupport::LoadCard(dst, kFormatMCD);
    ASSERT_EQ(card->CountLiveRecords(), 2);
    EXPECT_EQ(card->LiveRecord(0)->m_strSaveId, "pas62212");
    EXPECT_EQ(card->LiveRecord(1)->m_strSaveId, "pas63544");
    // Equal titles are the point of the test: if they differed, the second copy would prove
    // nothing about saves that share one.
    EXPECT_EQ(card->LiveRecord(0)->m_strTitle, card->LiveRecord(1)->m_strTitle);
}

TEST_F(TransferCli, MoveWritesTheTargetThenTheSource) {
    const std::string src = Write("src.mcd", ImageFile(kFormatMCD, Numbered(1, 3)));
    const std::string dst = Write("dst.mcd", ImageFile(kFormatMCD, {}));
    const Result r = Cli({"move", src, "0", dst});
    ASSERT_EQ(r.code, kExitDone) << r.err;
    // The target's path is printed before the source's, in the order the two files are written.
    // Writing the target first means that a failure between them leaves the save on both cards,
    // not on neither.
    EXPECT_EQ(r.out, dst + "\n" + src + "\n");
    EXPECT_THAT(Titles(dst, kFormatMCD), ElementsAre("SAVE 01"));
    EXPECT_THAT(Titles(src, kFormatMCD), ElementsAre("SAVE 02", "SAVE 03"));

    // And back: the same save may go where it was deleted.
    ASSERT_EQ(Cli({"move", dst, "0", src}).code, kExitDone);
    // The save comes back at the end of the list, not in the place it left.
    EXPECT_THAT(Titles(src, kFormatMCD), ElementsAre("SAVE 02", "SAVE 03", "SAVE 01"));
    EXPECT_THAT(Titles(dst, kFormatMCD), IsEmpty());
}

// Whichever file operation of a move fails, the save ends up on one card or both, and a card
// that was not written is as it was.
TEST_F(TransferCli, AFailedMoveNeverLeavesTheSaveOnNeitherCard) {
    // The source starts with three saves and the target with one. The moved save is number 2, SAVE
    // 03 over three blocks.
    const Bytes srcBefore = ImageFile(kFormatMCD, Numbered(1, 2), 3, NumberedSave(3));
    const Bytes dstBefore = ImageFile(kFormatGME, Numbered(10, 1));
    // Every failure point is a run of its own: a folder in memory keeps them quick.
    const testsupport::TempDir dir(testsupport::MemoryTempBase());
    const std::string src = dir.File("src.mcd");
    const std::string dst = dir.File("dst.gme");
    int nFailures = 0;
    // Each round makes a later file operation fail. The loop has no fixed bound: it ends with the
    // first k beyond the number of operations a move needs, when no fault fires and the move
    // succeeds.
    for (int k = 1;; ++k) {
        SCOPED_TRACE("operation " + std::to_string(k) + " fails");
        // Both cards are put back first, since the round before may have written one of them.
        WriteBytes(src, srcBefore);
        WriteBytes(dst, dstBefore);
        filefault::Arm(k, 1000);
        const Result r = Cli({"move", src, "2", dst});
        const bool bFired = filefault::Fired();
        // Disarmed before the checks, so that reading the cards back does not run into the fault
        // itself.
        filefault::Disarm();
        if (!bFired) {
            EXPECT_EQ(r.code, kExitDone) << r.err;
            break;
        }
        ++nFailures;
        EXPECT_EQ(r.code, kExitFileError);
        // Two saves on the target mean that the save arrived, since it began with one. Two on the
        // source mean that it left, since there were three.
        const bool bOnTarget = Titles(dst, kFormatGME).size() == 2;
        const bool bOffSource = Titles(src, kFormatMCD).size() == 2;
        // Rules out one combination only: gone from the source without having reached the target.
        // Being on both cards is an allowed outcome of a failure.
        EXPECT_TRUE(bOnTarget || !bOffSource);
        if (!bOnTarget) {
            EXPECT_EQ(ReadBytes(dst), dstBefore);
        }
        if (!bOffSource) {
            EXPECT_EQ(ReadBytes(src), srcBefore);
        }
        // The target is written only once its file is safely replaced: the source was not
        // touched before.
        EXPECT_EQ(r.out, bOnTarget ? dst + "\n" : "");
    }
    // Guards against a loop that ends at once because no fault ever fired, in which case none of
    // the checks above would have run.
    EXPECT_GT(nFailures, 4);
    // These last checks see the cards from the final round, the one that ran without a fault.
    EXPECT_THAT(Titles(dst, kFormatGME), ElementsAre("SAVE 10", "SAVE 03"));
    EXPECT_THAT(Titles(src, kFormatMCD), ElementsAre("SAVE 01", "SAVE 02"));
}

TEST_F(TransferCli, DeleteAndClearWriteTheCardBackWithoutTheSaves) {
    for (const CardFormat format : kAllCardFormats) {
        SCOPED_TRACE(FormatName(format));
        const std::string card = m_dir.File("card." + FormatName(format));
        // A Memory Library file has a builder of its own. In the image formats SAVE 03 covers two
        // blocks, so clearing the card also has to free a chain.
        WriteBytes(card, format == kFormatMLB
                             ? testsupport::MlbFile(Numbered(1, 3))
                             : ImageFile(format, Numbered(1, 2), 2, NumberedSave(3)));
        const Result r = Cli({"delete", card, "1"});
        ASSERT_EQ(r.code, kExitDone) << r.err;
        EXPECT_EQ(r.out, card + "\n");
        EXPECT_THAT(Titles(card, format), ElementsAre("SAVE 01", "SAVE 03"));

        // After the delete SAVE 03 has moved up to number 1, so number 2 is now one past the end.
        const Result none = Cli({"delete", card, "2"});
        EXPECT_EQ(none.code, kExitRefused);
        EXPECT_EQ(none.err, card + " has no save 2 (it lists 2 saves)\n");

        EXPECT_EQ(Cli({"clear", card}).code, kExitDone);
        EXPECT_THAT(Titles(card, format), IsEmpty());
        // Clearing an empty card is nothing to do, and nothing is written.
        const auto stamp = fs::last_write_time(card);
        const Bytes cleared = ReadBytes(card);
        const Result again = Cli({"clear", card});
        EXPECT_EQ(again.code, kExitDone);
        EXPECT_EQ(again.out, "");
        // The time stamp shows up a rewrite with identical content, which comparing the bytes
        // alone would miss.
        EXPECT_EQ(fs::last_write_time(card), stamp);
        EXPECT_EQ(ReadBytes(card), cleared);
    }
}

// SAVE 01 in use; SAVE 02 deleted over two blocks; SAVE 03 deleted over three, its second
// block since taken by SAVE 04.
Bytes DeletedSavesFile(CardFormat format) {
    // The order of the chains matters: SAVE 04 is placed after SAVE 03 and takes over block 4, the
    // middle one of 3, 4 and 5. The list numbers follow the first blocks, so SAVE 01 to SAVE 04
    // are numbers 0 to 3.
    SaveSpec two = NumberedSave(2);
    two.state = 0xA1;
    SaveSpec three = NumberedSave(3);
    three.state = 0xA1;
    return CardBuilder()
        .Chain({0}, NumberedSave(1))
        .Chain({1, 2}, two)
        .Chain({3, 4, 5}, three)
        .Chain({4}, NumberedSave(4))
        .File(format);
}

TEST_F(TransferCli, UndeleteWritesTheSaveBackInUseOrRefusesNamingWhatStopsIt) {
    const std::string card = Write("card.gme", DeletedSavesFile(kFormatGME));
    const Bytes before = ReadBytes(card);
    struct Refused {
        const char* n;
        std::string err;
    };
    // One row for each reason to refuse: a block of the save has been reused, the save is still in
    // use, and the number is past the end of the list. The block in the message is the position
    // given to the builder.
    const Refused refusals[] = {
        {"2", "\"SAVE 03\" cannot be restored: block 4 is now used by \"SAVE 04\".\n"},
        {"0", "\"SAVE 01\" was not deleted on the console.\n"},
        {"4", card + " has no save 4 (it lists 4 saves)\n"},
    };
    for (const Refused& c : refusals) {
        SCOPED_TRACE(c.n);
        const Result r = Cli({"undelete", card, c.n});
        EXPECT_EQ(r.code, kExitRefused);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(ReadBytes(card), before);
    }

    const Result r = Cli({"undelete", card, "1"});
    ASSERT_EQ(r.code, kExitDone) << r.err;
    EXPECT_EQ(r.out, card + "\n");
    const auto back = testsupport::LoadCard(card, kFormatGME);
    // The save keeps its number 1 and both its blocks; what changes is that it no longer counts as
    // deleted.
    const CMemRecord& two = *back->LiveRecord(1);
    EXPECT_EQ(two.m_strTitle, "SAVE 02");
    EXPECT_EQ(two.BlockCount(), 2);
    EXPECT_FALSE(two.IsConsoleDeleted());
    // The search text stops after "(deleted", so it matches whatever follows in the mark. The next
    // check shows that SAVE 03, which was not restored, still carries its own mark.
    EXPECT_EQ(Cli({"list", card}).out.find("SAVE 02  (deleted"), std::string::npos);
    EXPECT_NE(Cli({"list", card}).out.find("SAVE 03  (deleted on the console)\n"),
              std::string::npos);
}

TEST_F(TransferCli, ASaveTheConsoleDeletedIsNotCopiedOntoAMemoryLibraryFile) {
    const std::string src = Write("src.mcd", DeletedSavesFile(kFormatMCD));
    const std::string lib = Write("lib.mlb", testsupport::MlbFile(Numbered(10, 1)));
    const Bytes libBytes = ReadBytes(lib);
    for (const char* command : {"copy", "move"}) {
        SCOPED_TRACE(command);
        const Result r = Cli({command, src, "1", lib});
        EXPECT_EQ(r.code, kExitRefused);
        EXPECT_EQ(r.err, "\"SAVE 02\" was deleted on the console, and a Memory Library file keeps "
                         "only saves in use; restore it first with undelete\n");
        EXPECT_EQ(ReadBytes(lib), libBytes);
    }
    // Follows the advice in the message. The restored save is still number 1, so the same move now
    // goes through, while SAVE 03 stays on the source as a deleted save.
    ASSERT_EQ(Cli({"undelete", src, "1"}).code, kExitDone);
    ASSERT_EQ(Cli({"move", src, "1", lib}).code, kExitDone);
    EXPECT_THAT(Titles(lib, kFormatMLB), ElementsAre("SAVE 10", "SAVE 02"));
    EXPECT_THAT(Titles(src, kFormatMCD), ElementsAre("SAVE 01", "SAVE 03", "SAVE 04"));
}

// A refusal names a save by the title its list line shows, kana and kanji as the console shows
// them, never by the ASCII form the rules compare (which keeps no kanji).
TEST_F(TransferCli, RefusalsNameSavesByTheTitleTheListShows) {
    // The console's Shift-JIS from the title's first character on, ended by two zero bytes.
    const auto titled = [](CardBuilder& card, int p, std::initializer_list<std::uint8_t> sjis) {
        card.Poke(cardlayout::BlockOffset(p) + cardlayout::kTitleTextOffset, sjis);
    };
    // Block 2 is first the second block of the deleted save at 1 and then the only block of the
    // third save. That makes the deleted save one that cannot be restored, with a kanji title on
    // both sides of the message.
    CardBuilder builder;
    builder.Save(0, SaveSpec{.productCode = "SLPS-00001", .title = ""})
        .Chain({1, 2}, SaveSpec{.productCode = "SLPS-00002", .title = "", .state = 0xA1})
        .Chain({2}, SaveSpec{.productCode = "SLPS-00003", .title = ""});
    titled(builder, 0, {0x8A, 0x69, 0x93, 0xAC, 0x00, 0x00}); // 格闘
    titled(builder, 1, {0x93, 0x53, 0x8C, 0x9D, 0x00, 0x00}); // 鉄拳
    titled(builder, 2, {0x90, 0x5E, 0x82, 0xCC, 0x00, 0x00}); // 真の
    const std::string card = Write("jp.mcd", builder.File(kFormatMCD));
    const std::string lib = Write("lib.mlb", testsupport::MlbFile(Numbered(10, 1)));
    const std::string listed = Cli({"list", card}).out;
    // Makes sure first that the list itself shows the kanji title, since the refusals below are
    // held to that same form.
    ASSERT_NE(listed.find("  鉄拳  (deleted on the console)\n"), std::string::npos) << listed;

    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"undelete", card, "0"}, "\"格闘\" was not deleted on the console.\n"},
        {{"undelete", card, "1"},
         "\"鉄拳\" cannot be restored: block 2 is now used by \"真の\".\n"},
        {{"copy", card, "1", lib},
         "\"鉄拳\" was deleted on the console, and a Memory Library file "
         "keeps only saves in use; restore it first with undelete\n"},
    };
    for (const auto& [args, err] : cases) {
        // For all three commands the element at index 2 is the save number, so the trace reads for
        // example "undelete 1".
        SCOPED_TRACE(args[0] + " " + args[2]);
        const Result r = Cli(args);
        EXPECT_EQ(r.code, kExitRefused);
        EXPECT_EQ(r.err, err);
    }
}

TEST_F(TransferCli, ACardNamedWithoutAnyDotIsWrittenBackIntoItself) {
    // The case needs a path with no dot in any part of it, folders included, and the temporary
    // folder is not under the test's control.
    if (!PathHasNoDot(m_dir.Path().string())) {
        GTEST_SKIP() << "the temporary folder's path holds a \".\"";
    }
    const std::string src = Write("source", ImageFile(kFormatMCD, Numbered(1, 2)));
    const std::string dst = Write("target", ImageFile(kFormatMCD, {}));
    ASSERT_EQ(Cli({"move", src, "0", dst}).code, kExitDone);
    // Once SAVE 01 has moved away, SAVE 02 is number 0, so this delete empties the source.
    ASSERT_EQ(Cli({"delete", src, "0"}).code, kExitDone);
    // The exact list shows that neither command wrote its result to a new file with an extension
    // added.
    EXPECT_EQ(m_dir.List(), (std::vector<std::string>{"source", "target"}));
    EXPECT_THAT(Titles(dst, kFormatMCD), ElementsAre("SAVE 01"));
    EXPECT_THAT(Titles(src, kFormatMCD), IsEmpty());
}

TEST_F(TransferCli, MissingFilesAreFileErrors) {
    const std::string card = Write("card.mcd", ImageFile(kFormatMCD, Numbered(1, 1)));
    const std::string missing = m_dir.File("missing.mcd");
    // Copy and move are each given one card that exists, one as target and the other as source, so
    // the missing file is met on either side.
    for (const auto& args : std::vector<std::vector<std::string>>{{"copy", missing, "0", card},
                                                                  {"move", card, "0", missing},
                                                                  {"delete", missing, "0"},
                                                                  {"clear", missing},
                                                                  {"undelete", missing, "0"}}) {
        SCOPED_TRACE(args[0]);
        const Result r = Cli(args);
        EXPECT_EQ(r.code, kExitFileError);
        EXPECT_NE(r.err.find(missing), std::string::npos) << r.err;
    }
    // No command may create the card it did not find, and the move to a missing target must leave
    // SAVE 01 where it was.
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_THAT(Titles(card, kFormatMCD), ElementsAre("SAVE 01"));
}

// Every save over several blocks on the real cards, copied onto a new card of each format.
TEST_F(TransferCli, EveryMultiBlockFixtureSaveArrivesWithAllItsBlocks) {
    const fs::path fixtures = testsupport::FixturesDir();
    if (fixtures.empty()) {
        GTEST_SKIP() << "no fixture cards";
    }
    int nCopied = 0;
    for (const auto& entry : fs::directory_iterator(fixtures)) {
        // The folder also holds text files, which are not cards.
        if (entry.path().extension() == ".md") {
            continue;
        }
        const std::string file = m_dir.File(entry.path().filename().string());
        // The commands work on a copy in the temporary folder, so the fixture itself is not opened
        // by them.
        fs::copy_file(entry.path(), file);
        const auto source =
            testsupport::LoadCard(file, CardFormatFromExtension(FileExtension(file)));
        for (int n = 0; const CMemRecord* save = source->LiveRecord(n); ++n) {
            if (save->BlockCount() < 2) {
                continue;
            }
            for (const CardFormat format : kAllCardFormats) {
                // A Memory Library file keeps only saves in use; one a console deleted is
                // written there but not read back.
                if (format == kFormatMLB &&
                    save->m_frame[cardlayout::kStateOffset] != cardlayout::kStateInUse) {
                    continue;
                }
                SCOPED_TRACE(entry.path().filename().string() + " save " + std::to_string(n) +
                             " onto " + FormatName(format));
                // The running number gives each copy a target of its own. As that card starts
                // empty, the copied save is its record 0.
                const std::string dst =
                    m_dir.File("new-" + std::to_string(nCopied++) + "." + FormatName(format));
                ASSERT_EQ(Cli({"new", dst}).code, kExitDone);
                const Result r = Cli({"copy", file, std::to_string(n), dst});
                ASSERT_EQ(r.code, kExitDone) << r.err;

                const auto doc = nlohmann::json::parse(Cli({"list", "--json", dst}).out);
                ASSERT_EQ(doc.at("saves").size(), 1u);
                EXPECT_EQ(doc.at("saves")[0].at("blocks"), save->BlockCount());

                const auto got = testsupport::LoadCard(dst, format);
                const CMemRecord& copy = *got->LiveRecord(0);
                // An assertion and not an expectation, because the loop below reads the same block
                // numbers from both saves.
                ASSERT_EQ(copy.BlockCount(), save->BlockCount());
                for (int i = 0; i < copy.BlockCount(); ++i) {
                    // The data must match byte for byte in each block, whatever format the save
                    // went through.
                    EXPECT_EQ(copy.BlockData(i), save->BlockData(i)) << "block " << i;
                    EXPECT_EQ(testsupport::Unlinked(copy.BlockFrame(i)),
                              testsupport::Unlinked(save->BlockFrame(i)))
                        << "block " << i;
                    if (GetCardFormatInfo(format).isImage) {
                        const bool bLast = i + 1 == copy.BlockCount();
                        // On an empty card the save takes the blocks from 0 on, so the link in
                        // block i names block i + 1. A save of three blocks has the links 1, 2 and
                        // then the end mark.
                        EXPECT_EQ(ReadU16le(copy.BlockFrame(i), cardlayout::kNextBlockOffset),
                                  bLast ? cardlayout::kNoNextBlock : i + 1)
                            << "block " << i;
                    }
                }
            }
        }
    }
    // Fails if the fixtures hold no save of several blocks, when the test would otherwise pass
    // without having copied anything.
    EXPECT_GT(nCopied, 0);
}

TEST_F(TransferCli, CommentSetsAndPrintsADexDriveCommentThatCopyCarries) {
    const std::string card = Write("card.gme", ImageFile(kFormatGME, Numbered(1, 2)));
    const std::string other = Write("other.gme", ImageFile(kFormatGME, Numbered(10, 1)));

    // Without a text the command prints the comment, and a save that has none gives an empty line.
    // With a text it sets the comment and prints the card's path instead.
    EXPECT_EQ(Cli({"comment", card, "1"}).out, "\n");
    const Result set = Cli({"comment", card, "1", "Boss beaten, 3 lives"});
    ASSERT_EQ(set.code, kExitDone) << set.err;
    EXPECT_EQ(set.out, card + "\n");
    const Result printed = Cli({"comment", card, "1"});
    EXPECT_EQ(printed.code, kExitDone);
    EXPECT_EQ(printed.out, "Boss beaten, 3 lives\n");
    EXPECT_EQ(Cli({"comment", card, "0"}).out, "\n") << "the other save keeps none";

    const Result listed = Cli({"list", card});
    EXPECT_NE(listed.out.find("SAVE 02  [Boss beaten, 3 lives]\n"), std::string::npos)
        << listed.out;
    const auto doc = nlohmann::json::parse(Cli({"list", "--json", card}).out);
    EXPECT_EQ(doc.at("saves").at(0).at("comment"), "");
    EXPECT_EQ(doc.at("saves").at(1).at("comment"), "Boss beaten, 3 lives");

    // The target already holds one save, so the copy becomes its number 1.
    ASSERT_EQ(Cli({"copy", card, "1", other}).code, kExitDone);
    EXPECT_EQ(Cli({"comment", other, "1"}).out, "Boss beaten, 3 lives\n");

    // Refused, writing nothing: a container without comments, and text a comment cannot hold.
    const std::string mcd = Write("card.mcd", ImageFile(kFormatMCD, Numbered(1, 1)));
    const Bytes before = ReadBytes(card);
    struct Case {
        std::string path;
        std::string text;
        std::string err;
    };
    // The second text ends in a UTF-8 letter of two bytes, neither of them ASCII. The third has
    // 256 characters, one more than the limit.
    for (const Case& c : std::vector<Case>{
             {mcd, "x",
              mcd + " is a Bleem memory file, which keeps no comments; only a DexDrive image does"},
             {card, "caf\xC3\xA9",
              "The comment is not set: a comment holds only printable ASCII characters"},
             {card, std::string(256, 'x'),
              "The comment is not set: a comment has at most 255 characters"},
         }) {
        const Result r = Cli({"comment", c.path, "0", c.text});
        EXPECT_EQ(r.code, kExitRefused);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    EXPECT_EQ(ReadBytes(card), before);
    // Reading is not refused on a format without comments: it gives the same empty line as a save
    // that has none.
    EXPECT_EQ(Cli({"comment", mcd, "0"}).out, "\n");
}

} // namespace
