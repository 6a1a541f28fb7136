#include "cardfile/CMemCard.h"

#include "CardFiles.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

// Loading and writing, run over all six containers.
namespace {

using namespace testsupport;
namespace fs = std::filesystem;

class CardFile : public ::testing::TestWithParam<CardFormat> {
protected:
    CardFormat Format() const { return GetParam(); }
    std::string Path(const std::string& stem) const {
        return dir.File(stem + "." + FormatName(Format()));
    }

    // A file in this container holding the saves at positions 0..n-1, with bytes that the
    // writers must keep: a container header that is not the one they make, a header frame and
    // a directory tail that are not zero, and more bytes after the last block. Memory Library
    // entries get a gap that is not zero.
    Bytes ExistingFile(const std::vector<SaveSpec>& saves) const {
        if (!IsImageFormat(Format())) {
            Bytes f = MlbFile(saves);
            for (std::size_t e = 0; e < saves.size(); ++e) {
                std::fill_n(f.begin() + static_cast<long>(e * kMlbEntrySize + 128), 128, 0x5E);
            }
            return f;
        }
        CardBuilder image;
        for (std::size_t p = 0; p < saves.size(); ++p) {
            image.Save(static_cast<int>(p), saves[p]);
        }
        image.Poke(0x10, {0x99, 0x98}).Poke(cardlayout::kDirectoryTailOffset + 3, {0x77});
        image.Block(9, Filled(0x33)); // a free position with stale data in its block
        Bytes f = image.File(Format(), 0xEE);
        f.insert(f.end(), 40, 0x66);
        return f;
    }

    static cardlayout::Block Filled(std::uint8_t b) {
        cardlayout::Block block;
        block.fill(b);
        return block;
    }

    TempDir dir;
};

TEST_P(CardFile, CreatesACompleteFileAndReadsItBack) {
    // Records as Copy leaves them on a card: from other cards' positions, one deleted between.
    CMemCard card;
    card.m_records.push_back(MakeRecord(NumberedSave(1), 7));
    card.m_records.push_back(MakeRecord(NumberedSave(2), 3));
    card.m_records.push_back(MakeRecord(NumberedSave(9), 0));
    card.m_records.push_back(MakeRecord(NumberedSave(3), 12));
    card.m_records[2]->m_bDeleted = 1;

    card.SaveFile(dir.File("card"), Format());

    const std::string written =
        dir.File(std::string("card.") + GetCardFormatInfo(Format()).writerExtension);
    ASSERT_EQ(dir.List(), std::vector<std::string>{fs::path(written).filename().string()});
    EXPECT_EQ(ReadBytes(written),
              NewCardFile(Format(), {NumberedSave(1), NumberedSave(2), NumberedSave(3)}));
    for (const auto& r : card.m_records) {
        EXPECT_EQ(r->m_bChanged, 1); // forced, and left set
    }
    EXPECT_EQ(card.m_records[2]->m_bDeleted, 1);

    auto back = LoadCard(written, Format());
    ASSERT_EQ(back->m_nCount, 3);
    EXPECT_EQ(back->m_pCurRecord, back->m_records[0].get());
    EXPECT_EQ(LiveSaves(*back), LiveSaves(card));
    for (int i = 0; i < 3; ++i) {
        const auto& r = *back->m_records[static_cast<std::size_t>(i)];
        EXPECT_EQ(r.m_nSlot, i);
        EXPECT_EQ(r.m_bChanged, 0);
        EXPECT_EQ(r.m_bDeleted, 0);
    }
    EXPECT_EQ(back->m_records[1]->m_strProductCode, "SLUS-00002");
    EXPECT_EQ(back->m_records[1]->m_strTitle, "SAVE 02");
}

TEST_P(CardFile, ACardReadFromALibraryFileGetsBlock0AsAConsoleFormatsIt) {
    // A Memory Library file holds no block 0: the new image gets what a console's format
    // writes there, not zeros that name sector 0 broken.
    if (!IsImageFormat(Format())) {
        GTEST_SKIP();
    }
    const std::string mlb = dir.File("saves.mlb");
    WriteBytes(mlb, MlbFile({NumberedSave(1), NumberedSave(2)}));
    const std::string image =
        dir.File(std::string("card.") + GetCardFormatInfo(Format()).writerExtension);

    LoadCard(mlb, kFormatMLB)->CreateFile(image, Format());

    EXPECT_EQ(ReadBytes(image), NewCardFile(Format(), {NumberedSave(1), NumberedSave(2)}));
}

TEST_P(CardFile, FirstOfThreeDeletedPacksTheOthersIntoItsOwnFile) {
    const std::string path = Path("card");
    const Bytes before = ExistingFile({NumberedSave(1), NumberedSave(2), NumberedSave(3)});
    WriteBytes(path, before);
    auto card = LoadCard(path, Format());
    ASSERT_EQ(card->m_nCount, 3);
    card->DeleteRecord(0);

    card->SaveFile(path, Format());

    EXPECT_EQ(ReadBytes(path),
              UpdatedInPlace(Format(), before, {{0, NumberedSave(2)}, {1, NumberedSave(3)}}, 2));
    EXPECT_EQ(card->m_records[1]->m_bChanged, 0); // moved, but not marked
    // and it now knows where it sits in its file, for the next save of the same card
    EXPECT_EQ(card->m_records[1]->m_nSlot, 0);
}

TEST_P(CardFile, UnchangedCardRewritesNoSave) {
    // Whether a save is rewritten shows when the file changed after the load: a save that is
    // written again loses the change.
    const std::string path = Path("card");
    WriteBytes(path, ExistingFile({NumberedSave(1), NumberedSave(2)}));
    auto card = LoadCard(path, Format());
    Bytes changed = ReadBytes(path);
    changed[BlockAt(Format(), 0) + 1000] ^= 0xFF;
    changed[FrameAt(Format(), 1) + 0x40] ^= 0xFF;
    WriteBytes(path, changed);

    card->SaveFile(path, Format());

    EXPECT_EQ(ReadBytes(path), UpdatedInPlace(Format(), changed, {}, 2));
    if (!IsImageFormat(Format())) {
        EXPECT_EQ(ReadBytes(path), changed); // every entry was kept: nothing written at all
    }
}

TEST_P(CardFile, PathDifferingOnlyInLetterCaseIsAnotherFile) {
    const std::string path = Path("card");
    const std::string other = Path("CARD");
    const Bytes before = ExistingFile({NumberedSave(1), NumberedSave(2)});
    WriteBytes(path, before);
    auto card = LoadCard(path, Format());
    Bytes changed = before;
    changed[BlockAt(Format(), 0) + 1000] ^= 0xFF;
    changed[BlockAt(Format(), 1) + 5] ^= 0xFF;
    WriteBytes(other, changed);

    card->SaveFile(other, Format());

    EXPECT_EQ(ReadBytes(other),
              UpdatedInPlace(Format(), changed, {{0, NumberedSave(1)}, {1, NumberedSave(2)}}, 2));
    EXPECT_EQ(ReadBytes(path), before);
    for (const auto& r : card->m_records) {
        EXPECT_EQ(r->m_bChanged, 1);
    }
}

TEST_P(CardFile, CardWithoutSavesWritesAnEmptyCard) {
    const Bytes empty = NewCardFile(Format(), {});
    if (!IsImageFormat(Format())) {
        EXPECT_TRUE(empty.empty());
    }
    CMemCard none;
    none.SaveFile(Path("new"), Format());
    EXPECT_EQ(ReadBytes(Path("new")), empty);

    const std::string path = Path("card");
    const Bytes before = ExistingFile({NumberedSave(1), NumberedSave(2), NumberedSave(3)});
    WriteBytes(path, before);
    auto card = LoadCard(path, Format());
    card->DeleteAllRecords();
    card->SaveFile(path, Format());
    EXPECT_EQ(ReadBytes(path), UpdatedInPlace(Format(), before, {}, 0));
    EXPECT_EQ(LoadCard(path, Format())->m_nCount, 0);
}

TEST_P(CardFile, FileThatIsNotACardKeepsEveryByteTheWriterDoesNotAddress) {
    Bytes before(FrameAt(Format(), 0) + 20 * 8448 + 300);
    for (std::size_t i = 0; i < before.size(); ++i) {
        before[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    const std::string path = Path("other");
    WriteBytes(path, before);
    CMemCard card;
    card.m_records.push_back(MakeRecord(NumberedSave(4), 0));
    card.m_records.push_back(MakeRecord(NumberedSave(5), 1));

    card.SaveFile(path, Format());

    EXPECT_EQ(ReadBytes(path),
              UpdatedInPlace(Format(), before, {{0, NumberedSave(4)}, {1, NumberedSave(5)}}, 2));
}

TEST_P(CardFile, ShortFileReadsMissingBytesAsZero) {
    const Bytes full = NewCardFile(Format(), {NumberedSave(1), NumberedSave(2)});
    const std::size_t cuts[] = {0, FrameAt(Format(), 1) + 0x10, BlockAt(Format(), 0) + 1,
                                BlockAt(Format(), 1) + 1000};
    for (const std::size_t cut : cuts) {
        SCOPED_TRACE(cut);
        const Bytes shortFile(full.begin(), full.begin() + static_cast<long>(cut));
        const std::string path = Path("short");
        WriteBytes(path, shortFile);
        auto card = LoadCard(path, Format());

        // Each position that still has a product code is a save, its missing bytes zero.
        int expected = 0;
        for (int p = 0; p < 2; ++p) {
            const std::size_t code = FrameAt(Format(), p) + cardlayout::kProductCodeOffset;
            expected += code < cut ? 1 : 0;
        }
        ASSERT_EQ(card->m_nCount, expected);
        for (const auto& r : card->m_records) {
            Bytes frame(full.begin() + static_cast<long>(FrameAt(Format(), r->m_nSlot)),
                        full.begin() + static_cast<long>(FrameAt(Format(), r->m_nSlot) + 128));
            Bytes block(full.begin() + static_cast<long>(BlockAt(Format(), r->m_nSlot)),
                        full.begin() + static_cast<long>(BlockAt(Format(), r->m_nSlot) + 8192));
            for (std::size_t i = 0; i < frame.size(); ++i) {
                frame[i] = FrameAt(Format(), r->m_nSlot) + i < cut ? frame[i] : 0;
            }
            for (std::size_t i = 0; i < block.size(); ++i) {
                block[i] = BlockAt(Format(), r->m_nSlot) + i < cut ? block[i] : 0;
            }
            EXPECT_EQ(Bytes(r->m_frame.begin(), r->m_frame.end()), frame);
            EXPECT_EQ(Bytes(r->m_block.begin(), r->m_block.end()), block);
        }
    }
}

TEST_P(CardFile, ExtensionIsAppendedOnlyToAPathWithoutAnyDot) {
    fs::create_directory(dir.Path() / "cards.d");
    const std::string ext = GetCardFormatInfo(Format()).writerExtension;
    const struct {
        std::string given, written;
    } cases[] = {
        {"card", "card." + ext},
        {"cards.d/card", "cards.d/card"},
        {"card.bin", "card.bin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        CMemCard card;
        card.SaveFile(dir.File(c.given), Format());
        EXPECT_TRUE(fs::exists(dir.File(c.written)));
    }
    std::vector<std::string> names = {"card." + ext, "card.bin", "cards.d"};
    std::sort(names.begin(), names.end());
    EXPECT_EQ(dir.List(), names);
}

TEST_P(CardFile, OwnFileWrittenInAnotherContainerGetsEverySave) {
    // Loaded as one container, then written to the same path as this one: the places the saves
    // had in the old layout say nothing about the new one.
    const CardFormat source = Format() == kFormatMCD ? kFormatGME : kFormatMCD;
    const std::string path = dir.File("card.bin");
    WriteBytes(path, NewCardFile(source, {NumberedSave(1), NumberedSave(2)}));
    auto card = LoadCard(path, source);

    card->SaveFile(path, Format());

    EXPECT_EQ(LiveSaves(*LoadCard(path, Format())), LiveSaves(*card));
}

TEST_P(CardFile, CardReadFromANameWithoutADotWritesEverySaveToTheExtendedName) {
    // Saved under the name it was read from, the card goes to that name with the extension
    // appended: another file, which must end up holding exactly the card's saves.
    if (!PathHasNoDot(dir.Path().string())) {
        GTEST_SKIP() << "the temporary folder's path has a dot";
    }
    const std::string bare = dir.File("card");
    WriteBytes(bare, NewCardFile(Format(), {NumberedSave(1), NumberedSave(2)}));
    auto card = LoadCard(bare, Format());
    const std::string extended = WriterTargetPath(bare, Format());
    WriteBytes(extended,
               NewCardFile(Format(), {NumberedSave(7), NumberedSave(8), NumberedSave(9)}));

    card->SaveFile(bare, Format());

    EXPECT_EQ(LiveSaves(*LoadCard(extended, Format())), LiveSaves(*card));
}

INSTANTIATE_TEST_SUITE_P(AllContainers, CardFile, ::testing::ValuesIn(kAllCardFormats),
                         [](const auto& param) { return GetCardFormatInfo(param.param).label; });

TEST(CardFileGme, HeaderListsThePlacedSaves) {
    for (const int n : {3, 0}) {
        SCOPED_TRACE(n);
        TempDir dir;
        CMemCard card;
        for (int i = 0; i < n; ++i) {
            card.m_records.push_back(MakeRecord(NumberedSave(i), i));
        }
        card.m_records.push_back(MakeRecord(NumberedSave(9), 9));
        card.m_records.back()->m_bDeleted = 1; // not placed, so not counted
        card.SaveFile(dir.File("card.gme"), kFormatGME);

        const Bytes f = ReadBytes(dir.File("card.gme"));
        ASSERT_GE(f.size(), 53u);
        for (std::size_t i = 22; i <= 52; ++i) {
            const std::size_t p = i < 37 ? i - 22 : i - 38;
            const std::uint8_t want = i < 37    ? (p < std::size_t(n) ? 0x51 : 0xA0)
                                      : i == 37 ? 0x00
                                                : (p < std::size_t(n) ? 0xFF : 0x00);
            EXPECT_EQ(f[i], want) << "byte " << i;
        }
        EXPECT_EQ(std::string(f.begin(), f.begin() + 11), "123-456-STD");
    }
}

TEST(CardFileMlb, EntriesThatAreNotSavesAreSkippedAndKeepTheirNumber) {
    SaveSpec freeState = NumberedSave(2);
    freeState.state = cardlayout::kStateFree;
    const struct {
        const char* what;
        SaveSpec second;
    } cases[] = {
        {"state not in use", freeState},
        {"blank product code", {.productCode = " \t  "}},
        {"empty product code", {.productCode = ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.File("lib.mlb");
        SaveSpec third = NumberedSave(3);
        third.productCode = "SLUS-3 \r\n";
        const Bytes before = MlbFile({NumberedSave(1), c.second, third});
        WriteBytes(path, before);

        auto card = LoadCard(path, kFormatMLB);
        ASSERT_EQ(card->m_nCount, 2);
        EXPECT_EQ(card->m_records[1]->m_nSlot, 2);
        EXPECT_EQ(card->m_records[1]->m_strProductCode, "SLUS-3"); // stored trimmed

        // Saved unchanged, the third entry moves up into the skipped one's place, and the file
        // loses its last entry. The gap of the second entry is never written.
        card->SaveFile(path, kFormatMLB);
        EXPECT_EQ(ReadBytes(path), UpdatedInPlace(kFormatMLB, before, {{1, third}}, 2));
    }
}

TEST(CardFileImage, EveryPositionWithAProductCodeIsASave) {
    SaveSpec freeState = NumberedSave(1);
    freeState.state = cardlayout::kStateFree;
    SaveSpec blank = NumberedSave(2);
    blank.productCode = "   ";
    SaveSpec deleted = NumberedSave(3);
    deleted.state = 0xA1;
    TempDir dir;
    WriteBytes(dir.File("c.mcd"), CardBuilder()
                                      .Save(0, freeState)
                                      .Save(4, blank)
                                      .Save(5, {.productCode = ""})
                                      .Save(14, deleted)
                                      .File(kFormatMCD));
    auto card = LoadCard(dir.File("c.mcd"), kFormatMCD);
    ASSERT_EQ(card->m_nCount, 3);
    EXPECT_EQ(card->m_records[0]->m_nSlot, 0);
    EXPECT_EQ(card->m_records[1]->m_strProductCode, "   ");
    EXPECT_EQ(card->m_records[2]->m_nSlot, 14);
}

} // namespace
