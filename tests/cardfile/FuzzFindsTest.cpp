#include "cardfile/CMemCard.h"

#include "CardFiles.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>

// Inputs the fuzz targets (fuzz/) found, kept here so that the fault stays fixed.
namespace {

using namespace testsupport;

// An image reader lists every position whose frame has a product code, whatever its state says;
// the Memory Library reader keeps only entries in the in-use state with a product code that is
// more than spaces. A card written into a Memory Library file keeps exactly the saves such a
// file can hold, in order, and leaves out the others (a console-deleted save, a stray middle
// block with a name, a name of spaces) rather than write entries no reader looks at; the window
// and the tool say so before. Found by quillbox_fuzz_save in the New and Another modes with a
// Memory Library target (real cards have the first kind: one-deleted.mcr's "FF7-S02").
TEST(FuzzFinds, AMemoryLibraryFileKeepsTheSavesItCanHoldAndNoOthers) {
    const struct {
        const char* what;
        SaveSpec save;
    } cases[] = {
        {"deleted by the console", {.productCode = "SCES-00869", .state = 0xA1}},
        {"a middle block with a name", {.productCode = "SLUS-00009", .state = 0x52}},
        {"a name of spaces", {.productCode = "   ", .state = cardlayout::kStateInUse}},
    };
    for (const CardFormat format : ImageFormats()) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(GetCardFormatInfo(format).label) + ": " + c.what);
            TempDir dir;
            const std::string path = dir.File("card.img");
            WriteBytes(path, CardBuilder().Save(0, NumberedSave(1)).Save(1, c.save).File(format));
            const auto card = LoadCard(path, format);

            const std::string library = dir.File("card.mlb");
            card->SaveFile(library, kFormatMLB);
            const auto back = LoadCard(library, kFormatMLB);
            ASSERT_EQ(card->CountLiveRecords(), 2);
            EXPECT_FALSE(card->LiveRecord(1)->KeptByLibrary());
            EXPECT_EQ(ReadBytes(library).size(), kMlbEntrySize) << "the kept save alone";
            ASSERT_EQ(back->CountLiveRecords(), 1);
            EXPECT_TRUE(LiveSaveBlocks(*back).front() == LiveSaveBlocks(*card).front());
        }
    }
}

// The writers leave a save alone when it did not change and sits where it goes. That was judged
// by the places its blocks were read from, which a save of the card's own file did not update,
// so the judgement went wrong at the next save of the same card: the first save packs B's blocks
// (read from 1, 2 and 4) into 1-3 and moves C from 3 to 4; the second, with A deleted, put C at
// 3 again, found it "sitting" there by its old place and skipped it, and C was gone, 3 holding
// B's old last block. Found by quillbox_fuzz_save in the Twice mode.
TEST(FuzzFinds, ASecondSaveOfTheCardWritesTheSavesTheFirstMoved) {
    for (const CardFormat format : ImageFormats()) {
        SCOPED_TRACE(GetCardFormatInfo(format).label);
        TempDir dir;
        const std::string path = dir.File("card.img");
        WriteBytes(path, CardBuilder()
                             .Save(0, NumberedSave(1))
                             .Chain({1, 2, 4}, NumberedSave(2))
                             .Save(3, NumberedSave(3))
                             .File(format));
        const auto card = LoadCard(path, format);
        ASSERT_EQ(card->CountLiveRecords(), 3);
        card->SaveFile(path, format);
        card->DeleteRecord(0);
        card->SaveFile(path, format);

        const auto back = LoadCard(path, format);
        EXPECT_EQ(back->CountLiveRecords(), 2);
        EXPECT_TRUE(LiveSaveBlocks(*back) == LiveSaveBlocks(*card));
    }
}

} // namespace
