#include "cardfile/CMemCard.h"
#include "cardfile/CardCheck.h"

#include "CardFiles.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

// Which entries of a Memory Library file are saves: the loader lists them, a write keeps them,
// and check calls every other entry stray, since a write drops it. Unless all three agree, an
// entry the list does not show passes check and then goes with the next write.
namespace {

using namespace testsupport;

bool CheckCallsStray(const std::string& path, int entry) {
    const auto findings = cardcheck::CheckFile(path, kFormatMLB);
    return std::any_of(findings.begin(), findings.end(), [&](const cardcheck::Finding& f) {
        return f.kind == cardcheck::Kind::StrayEntry && f.position == entry;
    });
}

TEST(LibraryEntries, TheLoaderTheWriterAndCheckAgreeOnWhichEntriesAreSaves) {
    const struct {
        const char* what;
        SaveSpec entry;
        bool bSave;
    } cases[] = {
        {"in use with a product code", {.productCode = "SCES-00869"}, true},
        {"a product code ending in spaces", {.productCode = "SLUS-01  "}, true},
        {"a product code after spaces", {.productCode = "  SLUS-01"}, true},
        {"an empty product code", {.productCode = ""}, false},
        {"a product code of spaces", {.productCode = "          "}, false},
        {"a product code of white space", {.productCode = " \t\r\n"}, false},
        {"deleted on the console", {.productCode = "SCES-00869", .state = 0xA1}, false},
        {"a middle block with a name", {.productCode = "SLUS-00009", .state = 0x52}, false},
        {"free with a name", {.productCode = "SLUS-00009", .state = 0xA0}, false},
        {"state 0 with a name", {.productCode = "SLUS-00009", .state = 0x00}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const int nSaves = c.bSave ? 2 : 1;

        const std::string library = dir.File("card.mlb");
        WriteBytes(library, MlbFile({c.entry, NumberedSave(2)}));
        EXPECT_EQ(CheckCallsStray(library, 0), !c.bSave);
        EXPECT_FALSE(CheckCallsStray(library, 1));
        const auto card = LoadCard(library, kFormatMLB);
        ASSERT_EQ(card->CountLiveRecords(), nSaves);
        EXPECT_TRUE(card->LiveRecord(0)->KeptByLibrary());
        // Written back into its own file: what was listed stays, and nothing else.
        card->SaveFile(library, kFormatMLB);
        EXPECT_EQ(ReadBytes(library).size(), kMlbEntrySize * static_cast<std::size_t>(nSaves));
        EXPECT_EQ(LoadCard(library, kFormatMLB)->CountLiveRecords(), nSaves);

        // The same save on a card image, written into a Memory Library file.
        const std::string image = dir.File("card.mc");
        WriteBytes(image, CardBuilder().Save(0, c.entry).Save(1, NumberedSave(2)).Image());
        const auto fromImage = LoadCard(image, kFormatMC);
        const bool bListed = !c.entry.productCode.empty();
        ASSERT_EQ(fromImage->CountLiveRecords(), bListed ? 2 : 1);
        EXPECT_EQ(fromImage->LiveRecord(0)->KeptByLibrary(), c.bSave || !bListed);
        fromImage->SaveFile(dir.File("converted.mlb"), kFormatMLB);
        EXPECT_EQ(LoadCard(dir.File("converted.mlb"), kFormatMLB)->CountLiveRecords(), nSaves);
    }
}

} // namespace
