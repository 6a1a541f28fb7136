#include "cardfile/SingleSave.h"

#include "CardFiles.h"
#include "TempDir.h"

#include "card/ByteAccess.h"
#include "cardfile/CMemCard.h"
#include "platform/CFileException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

// Single saves in files of their own: .mcs written and read, .psv and bare blocks read, and
// every save of the real cards out to a file and into another card unchanged.
namespace {

using namespace testsupport;
namespace fs = std::filesystem;
using cardlayout::Block;
using cardlayout::Frame;
using cardlayout::kBlockSize;
using cardlayout::kFrameSize;

std::vector<fs::path> FixtureCards() {
    std::vector<fs::path> cards;
    if (FixturesDir().empty()) {
        return cards;
    }
    for (const auto& e : fs::directory_iterator(FixturesDir())) {
        if (e.path().extension() != ".md") {
            cards.push_back(e.path());
        }
    }
    std::sort(cards.begin(), cards.end());
    return cards;
}

CardFormat FormatOf(const fs::path& file) {
    return CardFormatFromExtension(FileExtension(file.string()));
}

Bytes BlocksOf(const CMemRecord& rec) {
    Bytes b;
    for (int i = 0; i < rec.BlockCount(); ++i) {
        b.insert(b.end(), rec.BlockData(i).begin(), rec.BlockData(i).end());
    }
    return b;
}

std::string NameBytes(const Frame& f) {
    return std::string(f.begin() + cardlayout::kRegionOffset,
                       f.begin() + cardlayout::kSaveIdOffset + cardlayout::kSaveIdLength);
}

// Whether f2 carries a check byte exactly as right or as wrong as f1's.
bool SameCheckError(const Frame& f1, const Frame& f2) {
    return (f1[cardlayout::kChecksumOffset] ^ CheckByte(f1)) ==
           (f2[cardlayout::kChecksumOffset] ^ CheckByte(f2));
}

// A .psv file: header with the magic, the PlayStation platform words, the save's size and
// where it starts, and the 20-byte name; then the blocks.
Bytes PsvFile(const std::string& name, const Bytes& blocks, std::uint32_t size = 0,
              std::uint32_t start = kPsvHeaderSize) {
    Bytes f(kPsvHeaderSize);
    f[1] = 'V';
    f[2] = 'S';
    f[3] = 'P';
    WriteU32le(f, 0x38, 0x14);
    WriteU32le(f, kPsvPlatformOffset, 1);
    WriteU32le(f, kPsvSaveSizeOffset, size != 0 ? size : static_cast<std::uint32_t>(blocks.size()));
    WriteU32le(f, kPsvDataOffsetOffset, start);
    std::copy(name.begin(), name.end(), f.begin() + kPsvNameOffset);
    f.insert(f.end(), blocks.begin(), blocks.end());
    return f;
}

// The blocks of a chain as one run of bytes, as a file of bare blocks holds them.
Bytes ChainBlocks(const std::vector<ChainPart>& parts) {
    Bytes b;
    for (const ChainPart& p : parts) {
        b.insert(b.end(), p.block.begin(), p.block.end());
    }
    return b;
}

TEST(SingleSave, EverySaveOfEveryRealCardGoesOutAndIntoAnotherCardUnchanged) {
    const auto cards = FixtureCards();
    if (cards.empty()) {
        GTEST_SKIP() << "no fixture cards beside the repository";
    }
    TempDir dir;
    int nSaves = 0;
    for (const fs::path& file : cards) {
        SCOPED_TRACE(file.filename().string());
        const auto source = LoadCard(file.string(), FormatOf(file));
        CMemCard target;
        target.m_nFormat = kFormatMCD;
        std::vector<Frame> exported;
        for (int n = 0; n < source->CountLiveRecords(); ++n, ++nSaves) {
            SCOPED_TRACE("save " + std::to_string(n));
            const CMemRecord& rec = *source->LiveRecord(n);
            const std::string path = dir.File(file.stem().string() + std::to_string(n) + ".mcs");
            WriteMcs(rec, path, false);

            // The file: the first frame, its size field naming the blocks written, then the
            // blocks as they are.
            const Bytes bytes = ReadBytes(path);
            ASSERT_EQ(bytes.size(), kFrameSize + kBlockSize * rec.BlockCount());
            Frame frame{};
            std::copy_n(bytes.begin(), kFrameSize, frame.begin());
            EXPECT_EQ(ReadU32le(frame, cardlayout::kSaveSizeOffset), kBlockSize * rec.BlockCount());
            EXPECT_TRUE(std::equal(frame.begin(), frame.begin() + 4, rec.m_frame.begin()));
            EXPECT_TRUE(std::equal(frame.begin() + 8, frame.end() - 1, rec.m_frame.begin() + 8));
            EXPECT_TRUE(SameCheckError(rec.m_frame, frame));
            EXPECT_EQ(Bytes(bytes.begin() + kFrameSize, bytes.end()), BlocksOf(rec));

            const auto back = ReadSingleSave(path);
            EXPECT_EQ(back->m_frame, frame);
            EXPECT_EQ(BlocksOf(*back), BlocksOf(rec));
            EXPECT_EQ(back->m_strProductCode, rec.m_strProductCode);
            EXPECT_EQ(back->m_strSaveId, rec.m_strSaveId);
            EXPECT_EQ(back->m_strTitle, rec.m_strTitle);
            ASSERT_TRUE(back->m_pIcon1 && rec.m_pIcon1);
            EXPECT_EQ(*back->m_pIcon1, *rec.m_pIcon1);
            target.AppendCopy(*back, n);
            exported.push_back(frame);
        }

        // Every save imported into one new card, written and read again: the same saves with
        // the same blocks, each first frame as exported apart from the link the card gave it.
        const std::string cardPath = dir.File(file.stem().string() + "-imported.mcd");
        target.CreateFile(cardPath, kFormatMCD);
        const auto reread = LoadCard(cardPath, kFormatMCD);
        ASSERT_EQ(reread->CountLiveRecords(), source->CountLiveRecords());
        for (int n = 0; n < reread->CountLiveRecords(); ++n) {
            SCOPED_TRACE("imported save " + std::to_string(n));
            const CMemRecord& rec = *reread->LiveRecord(n);
            EXPECT_EQ(BlocksOf(rec), BlocksOf(*source->LiveRecord(n)));
            EXPECT_EQ(Unlinked(rec.m_frame), Unlinked(exported[static_cast<std::size_t>(n)]));
        }
    }
    EXPECT_GT(nSaves, 40);
}

TEST(SingleSave, ABlocksOnlyFileOfARealSaveGetsTheFrameTheConsoleGaveIt) {
    // The console wrote this 3-block save with exactly the frame a save without one is given:
    // live, its size, linked to the next block, the name, a correct check byte.
    const fs::path card = FixturesDir() / "three-block-ff-free.mcd";
    if (FixturesDir().empty()) {
        GTEST_SKIP() << "no fixture cards beside the repository";
    }
    const auto source = LoadCard(card.string(), kFormatMCD);
    const CMemRecord& rec = *source->LiveRecord(0);
    ASSERT_EQ(rec.BlockCount(), 3);
    TempDir dir;
    for (const std::string name :
         {"BASLUS-01040VAG1", "BASLUS-01040VAG1.mcb", "BASLUS-01040VAG1.BIN"}) {
        SCOPED_TRACE(name);
        WriteBytes(dir.File(name), BlocksOf(rec));
        const auto back = ReadSingleSave(dir.File(name));
        EXPECT_EQ(back->m_frame, rec.m_frame);
        EXPECT_EQ(BlocksOf(*back), BlocksOf(rec));
        EXPECT_EQ(back->m_strTitle, rec.m_strTitle);
    }
    WriteBytes(dir.File("export.psv"), PsvFile("BASLUS-01040VAG1", BlocksOf(rec)));
    const auto psv = ReadSingleSave(dir.File("export.psv"));
    EXPECT_EQ(psv->m_frame, rec.m_frame);
    EXPECT_EQ(BlocksOf(*psv), BlocksOf(rec));
}

TEST(SingleSave, APsvFileGivesTheSaveItsHeaderNamesWithFramesForEveryBlock) {
    const SaveSpec save{.productCode = "SCES-02380",
                        .saveId = "",
                        .title = "GT2",
                        .state = cardlayout::kStateInUse};
    const auto parts = MakeChain(save, {0, 1, 2});
    TempDir dir;
    // The file's own name is what a console makes of the save id; the header's name counts.
    const std::string path = dir.File("BESCES-02380474D45.PSV");
    WriteBytes(path, PsvFile("BESCES-02380GAME", ChainBlocks(parts)));

    const auto rec = ReadSingleSave(path);
    EXPECT_EQ(rec->m_strProductCode, "SCES-02380");
    EXPECT_EQ(rec->m_strSaveId, "GAME");
    EXPECT_EQ(NameBytes(rec->m_frame), std::string("BESCES-02380GAME") + std::string(4, '\0'));
    EXPECT_EQ(rec->m_strTitle, "GT2");
    EXPECT_EQ(rec->m_frame[cardlayout::kStateOffset], cardlayout::kStateInUse);
    EXPECT_EQ(ReadU32le(rec->m_frame, cardlayout::kSaveSizeOffset), 3 * kBlockSize);
    EXPECT_EQ(rec->m_sizeNote, savechain::SizeNote::Agrees);
    ASSERT_EQ(rec->BlockCount(), 3);
    const std::vector<std::uint8_t> states = {0x51, 0x52, 0x53};
    const std::vector<std::uint16_t> links = {1, 2, 0xFFFF};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Frame& f = rec->BlockFrame(i);
        EXPECT_EQ(f[cardlayout::kStateOffset], states[static_cast<std::size_t>(i)]);
        EXPECT_EQ(ReadU16le(f, cardlayout::kNextBlockOffset), links[static_cast<std::size_t>(i)]);
        EXPECT_EQ(f[cardlayout::kChecksumOffset], CheckByte(f));
        EXPECT_EQ(rec->BlockData(i), parts[static_cast<std::size_t>(i)].block);
    }

    // A header without a name leaves it to the file's name.
    const std::string unnamed = dir.File("BISLPS-00093SAVE1.psv");
    WriteBytes(unnamed, PsvFile("", ChainBlocks(parts)));
    const auto rec2 = ReadSingleSave(unnamed);
    EXPECT_EQ(rec2->m_strProductCode, "SLPS-00093");
    EXPECT_EQ(rec2->m_strSaveId, "SAVE1");
}

TEST(SingleSave, AFurtherBlockOfADeletedSaveKeepsItsLife) {
    // A save the console deleted is exported as it stands; its rebuilt frames are deleted too,
    // or a card would read them as blocks of no save.
    const SaveSpec save{.state = 0xA1};
    CMemRecord rec;
    const auto parts = MakeChain(save, {0, 1});
    rec.m_frame = parts[0].frame;
    rec.m_block = parts[0].block;
    rec.AddBlock(parts[1].frame, parts[1].block, 1);
    rec.Decode(0);
    TempDir dir;
    WriteMcs(rec, dir.File("deleted.mcs"), false);
    const auto back = ReadSingleSave(dir.File("deleted.mcs"));
    ASSERT_EQ(back->BlockCount(), 2);
    EXPECT_EQ(back->BlockFrame(0)[cardlayout::kStateOffset], 0xA1);
    EXPECT_EQ(back->BlockFrame(1)[cardlayout::kStateOffset], 0xA3);
}

TEST(SingleSave, ASaveIsNamedByAFileNameOnlyInTheConsolesForm) {
    struct Case {
        const char* fileName;
        bool ok;
        const char* productCode;
        const char* saveId;
    };
    const Case cases[] = {
        {"BASLUS-01040VAG1", true, "SLUS-01040", "VAG1"},
        {"BESLES-02398GRA-S03.bin", true, "SLES-02398", "GRA-S03"},
        {"BISLPS-00093", true, "SLPS-00093", ""},
        {"BASCUS-94163FF7 S01X.mcb", true, "SCUS-94163", "FF7 S01X"},
        {"BASLUS-01040TOOLONGID", false, "", ""}, // 9 characters do not fit the frame
        {"BXSLUS-01040VAG1", false, "", ""},      // no such region
        {"BASLUS-0104", false, "", ""},           // the product code cut short
        {"BASLUS 01040VAG1", false, "", ""},      // a space in the product code
        {"save.bin", false, "", ""},
    };
    TempDir dir;
    const Bytes oneBlock(kBlockSize, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        const std::string path = dir.File(c.fileName);
        WriteBytes(path, oneBlock);
        if (c.ok) {
            const auto rec = ReadSingleSave(path);
            EXPECT_EQ(rec->m_strProductCode, c.productCode);
            EXPECT_EQ(rec->m_strSaveId, c.saveId);
            EXPECT_EQ(rec->BlockCount(), 1);
        } else {
            EXPECT_THROW(ReadSingleSave(path), CFileException);
        }
    }
}

TEST(SingleSave, AShortOrMalformedFileIsRefusedNamingTheFileAndWhatIsWrong) {
    const Frame frame = MakeFrame(NumberedSave(1));
    const auto mcs = [&frame](std::size_t blockBytes) {
        Bytes b(frame.begin(), frame.end());
        b.resize(kFrameSize + blockBytes);
        return b;
    };
    const Bytes blocks(2 * kBlockSize, 0);
    struct Case {
        const char* fileName;
        Bytes bytes;
        const char* reasonPart;
    };
    const std::vector<Case> cases = {
        {"frame.mcs", mcs(0), "this one has 128 bytes"},
        {"short.mcs", mcs(kBlockSize - 1), "1 to 15 blocks"},
        {"long.mcs", mcs(16 * kBlockSize), "1 to 15 blocks"},
        {"tiny.MCS", Bytes(100), "this one has 100 bytes"},
        {"free.mcs",
         [] {
             Bytes b(cardlayout::kFreeFrame.begin(), cardlayout::kFreeFrame.end());
             b.resize(kFrameSize + kBlockSize);
             return b;
         }(),
         "starts no save"},
        {"short.psv", Bytes(0x83), "fewer than the 132"},
        {"magic.psv",
         [&] {
             Bytes b = PsvFile("BASLUS-01040VAG1", blocks);
             b[1] = 'X';
             return b;
         }(),
         "00 56 53 50"},
        {"ps2.psv",
         [&] {
             Bytes b = PsvFile("BASLUS-01040VAG1", blocks);
             WriteU32le(b, kPsvPlatformOffset, 2);
             return b;
         }(),
         "another console"},
        {"odd.psv", PsvFile("BASLUS-01040VAG1", blocks, kBlockSize + 1), "8193 bytes"},
        {"cut.psv", PsvFile("BASLUS-01040VAG1", blocks, 3 * kBlockSize), "do not hold"},
        {"early.psv", PsvFile("BASLUS-01040VAG1", blocks, 0, 0x40), "at offset 64"},
        {"far.psv", PsvFile("BASLUS-01040VAG1", blocks, 0, 0xFFFFFFFF), "do not hold"},
        {"nameless.psv", PsvFile("not a name", blocks), "neither its header"},
        {"BASLUS-01040EMPTY", Bytes(), "this one has 0 bytes"},
        {"BASLUS-01040SHORT", Bytes(kBlockSize - 1), "8191 bytes"},
        {"BASLUS-01040LONG", Bytes(16 * kBlockSize), "1 to 15 blocks"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        const std::string path = dir.File(c.fileName);
        WriteBytes(path, c.bytes);
        try {
            ReadSingleSave(path);
            ADD_FAILURE() << "read without complaint";
        } catch (const CFileException& e) {
            EXPECT_EQ(e.Path(), path);
            EXPECT_EQ(e.Operation(), "import a save from");
            EXPECT_NE(e.Reason().find(c.reasonPart), std::string::npos) << e.Reason();
        }
    }
    EXPECT_THROW(ReadSingleSave(dir.File("missing.mcs")), CFileException);
}

// A card reads a save's size field as a cap on its chain, so a save imported with a size short
// of its blocks would lose the rest on the card's next read. Whatever an import takes must come
// back whole from the card written and read again, and written and read once more; what cannot
// be told is refused.
TEST(SingleSave, AnImportedSaveKeepsEveryBlockThroughWritesOrIsRefused) {
    struct Case {
        const char* fileName;
        int nBlocks;             // blocks in the file
        int nSize;               // blocks its size field (or header) names
        std::uint16_t link;      // the .mcs frame's link to the save's next block
        const char* refusalPart; // when refused, part of the reason
    };
    const Case cases[] = {
        {"exact.mcs", 3, 3, 1, nullptr},
        {"fewer.mcs", 3, 1, 1, nullptr},
        {"fewer-linked-far.mcs", 3, 2, 9, nullptr},
        {"fewer-ends-at-first.mcs", 3, 1, 0xFFFF, "holds 3"},
        {"more.mcs", 2, 3, 1, nullptr},
        {"no-whole-size.mcs", 3, 0, 1, nullptr},
        {"exact.psv", 2, 2, 0, nullptr},
        {"fewer.psv", 3, 1, 0, "holds 3"},
        {"more.psv", 2, 3, 0, "do not hold"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        std::vector<int> places(static_cast<std::size_t>(c.nBlocks));
        std::iota(places.begin(), places.end(), 0);
        const auto parts = MakeChain(NumberedSave(5), places);
        const Bytes blocks = ChainBlocks(parts);
        const std::string path = dir.File(c.fileName);
        const auto size = static_cast<std::uint32_t>(kBlockSize * c.nSize);
        if (fs::path(path).extension() == ".psv") {
            WriteBytes(path, PsvFile("BASLUS-00005GAME", blocks, size));
        } else {
            Frame first = parts[0].frame;
            WriteU32le(first, cardlayout::kSaveSizeOffset, size);
            WriteU16le(first, cardlayout::kNextBlockOffset, c.link);
            first[cardlayout::kChecksumOffset] = CheckByte(first);
            Bytes file(first.begin(), first.end());
            file.insert(file.end(), blocks.begin(), blocks.end());
            WriteBytes(path, file);
        }

        std::unique_ptr<CMemRecord> rec;
        try {
            rec = ReadSingleSave(path);
        } catch (const CFileException& e) {
            ASSERT_NE(c.refusalPart, nullptr) << e.Reason();
            EXPECT_EQ(e.Path(), path);
            EXPECT_NE(e.Reason().find(c.refusalPart), std::string::npos) << e.Reason();
            continue;
        }
        ASSERT_EQ(c.refusalPart, nullptr) << "imported";
        ASSERT_EQ(rec->BlockCount(), c.nBlocks);
        EXPECT_TRUE(BlocksOf(*rec) == blocks);

        // Into a card behind a save it holds already, written, read, written and read again.
        const std::string cardPath = dir.File(fs::path(path).stem().string() + "-card.mcd");
        WriteBytes(cardPath, CardBuilder().Save(0, NumberedSave(9)).File(kFormatMCD));
        auto card = LoadCard(cardPath, kFormatMCD);
        card->AppendCopy(*rec, 1);
        for (int round = 1; round <= 2; ++round) {
            SCOPED_TRACE("write " + std::to_string(round));
            card->SaveFile(cardPath, kFormatMCD);
            card = LoadCard(cardPath, kFormatMCD);
            ASSERT_EQ(card->CountLiveRecords(), 2);
            ASSERT_EQ(card->LiveRecord(1)->BlockCount(), c.nBlocks);
            EXPECT_TRUE(BlocksOf(*card->LiveRecord(1)) == blocks);
            EXPECT_TRUE(card->m_orphans.empty());
            card->m_bModified = 1;
        }
    }
}

TEST(SingleSave, AnExistingFileIsReplacedOnlyWhenAskedTo) {
    TempDir dir;
    const std::string path = dir.File("save.mcs");
    const Bytes before = {1, 2, 3};
    WriteBytes(path, before);
    const auto rec = MakeRecord(NumberedSave(4), 0);
    try {
        WriteMcs(*rec, path, false);
        ADD_FAILURE() << "written over an existing file";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.Path(), path);
        EXPECT_EQ(e.OsError(), EEXIST);
    }
    EXPECT_EQ(ReadBytes(path), before);
    WriteMcs(*rec, path, true);
    EXPECT_EQ(ReadBytes(path), McsBytes(*rec));
}

TEST(SingleSave, TheFileNameOfferedIsTheConsolesNameMadeSafe) {
    const auto withName = [](const std::string& name) {
        CMemRecord rec;
        std::copy(name.begin(), name.end(), rec.m_frame.begin() + cardlayout::kRegionOffset);
        return ConsoleFileName(rec);
    };
    EXPECT_EQ(withName("BASLUS-01040VAG1"), "BASLUS-01040VAG1");
    EXPECT_EQ(withName("BESCES/0238\\GA\x01\xE9"), "BESCES_0238_GA__");
    // No region: the product code and save id alone.
    EXPECT_EQ(withName(std::string(2, '\0') + "SLUS-01040VAG1"), "SLUS-01040VAG1");
}

TEST(SingleSave, AFileGetsTheExtensionOfItsFormUnlessItHasIt) {
    EXPECT_EQ(WithSingleSaveExtension("a/save", ".mcs"), "a/save.mcs");
    EXPECT_EQ(WithSingleSaveExtension("a/save.MCS", ".mcs"), "a/save.MCS");
    EXPECT_EQ(WithSingleSaveExtension("save.psv", ".mcs"), "save.psv.mcs");
    EXPECT_EQ(WithSingleSaveExtension("icon.png", ".png"), "icon.png");
    EXPECT_EQ(WithSingleSaveExtension("mcs", ".mcs"), "mcs.mcs");
}

} // namespace
