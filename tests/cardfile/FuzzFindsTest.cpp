#include "cardfile/CMemCard.h"

#include "CardFiles.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>

// Inputs the fuzz targets (fuzz/) found, kept here so that the fault stays fixed once it is.
// A case whose fault is still open is DISABLED_ and says what goes wrong; the fuzz target that
// found it spares that one check until it is fixed.
namespace {

using namespace testsupport;

// An image reader lists every position whose frame has a product code, whatever its state says;
// the Memory Library reader keeps only entries in the in-use state with a product code that is
// more than spaces. A card converted into a Memory Library file therefore loses its saves of the
// other kinds: a console-deleted save, a stray middle block with a name, a name of spaces. Real
// cards have the first (one-deleted.mcr loses "FF7-S02"). Found by quillbox_fuzz_save in the New
// and Another modes with a Memory Library target.
TEST(FuzzFinds, DISABLED_ImageSavesKeepTheirPlaceInAMemoryLibrary) {
    const struct {
        const char* what;
        SaveSpec save;
    } cases[] = {
        {"deleted by the console", {.productCode = "SCES-00869", .state = 0xA1}},
        {"a middle block with a name", {.productCode = "SLUS-00009", .state = 0x52}},
        {"a name of spaces", {.productCode = "   ", .state = cardlayout::kStateInUse}},
    };
    for (const CardFormat format : {kFormatMCD, kFormatMEM, kFormatMC, kFormatGME, kFormatDDF}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(GetCardFormatInfo(format).label) + ": " + c.what);
            TempDir dir;
            const std::string path = dir.File("card.img");
            WriteBytes(path, CardBuilder().Save(0, NumberedSave(1)).Save(1, c.save).File(format));
            const auto card = LoadCard(path, format);

            const std::string library = dir.File("card.mlb");
            card->SaveFile(library, kFormatMLB);
            const auto back = LoadCard(library, kFormatMLB);
            EXPECT_EQ(back->CountLiveRecords(), card->CountLiveRecords());
            EXPECT_TRUE(LiveSaveBlocks(*back) == LiveSaveBlocks(*card));
        }
    }
}

// The writers leave a save alone when it did not change and sits where it goes, judged by the
// places its blocks were read from. A save of the card's own file does not tell the records
// where it put them, so the judgement goes wrong at the next save of the same card: here the
// first save packs B's blocks (read from 1, 2 and 4) into 1-3 and moves C from 3 to 4; the second,
// with A deleted, puts C at 3 again, finds it "sitting" there by its old place and skips it, and
// C is gone, 3 holding B's old last block. Found by quillbox_fuzz_save in the Twice mode.
TEST(FuzzFinds, DISABLED_ASecondSaveOfTheCardWritesTheSavesTheFirstMoved) {
    for (const CardFormat format : {kFormatMCD, kFormatMEM, kFormatMC, kFormatGME, kFormatDDF}) {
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
