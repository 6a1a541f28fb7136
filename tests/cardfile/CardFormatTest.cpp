/*
 * Pins down the table of card formats and the small functions around it that turn codes,
 * extensions and names into a format. The expected strings are written out in full and not taken
 * from the table, so a change to a label, filter or header size fails here until both places
 * agree. Other tests cover input that matches no format, which throws, falls back to MCD or is
 * refused depending on the function asked. The last test reads the manual page and holds it to the
 * same table.
 */
#include "cardfile/CardFormat.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// Letter case matters in these strings and differs between the fields of one format: MEM is
// written with "mem", created with ".MEM" and converted to ".mem".
TEST(CardFormat, TableHoldsEachFormatsLiterals) {
    struct Row {
        const char *label, *writerExt, *newExt, *convertExt, *filter, *newFilter, *typeChoice;
        std::size_t header;
    };
    // The rows stand in the order of the format codes, 0 for MCD to 5 for DDF, because the loop
    // below uses the code as the index.
    const Row rows[kFormatCount] = {
        {"MCD", "MCD", ".MCD", ".MCD", "Bleem Memory File (*.MCD) |*.MCD|",
         "Bleem Memory File (*.MCD) |*.MCD|", "Bleem Memory File(*.mcd).", 0},
        {"MEM", "mem", ".MEM", ".mem", "Virtual Game Station Memory (*.mem) |*.mem|",
         "Virtual Game Station Memory (*.MEM) |*.MEM|", "Virtual Game Station Memory File(*.mem).",
         64},
        {"MLB", "MLB", ".MLB", ".MLB", "Memory Library File (*.MLB) |*.MLB|",
         "Memory Library File (*.MLB) |*.MLB|", "Memory Library File (My Own Format *.mlb).", 0},
        {"MC", "MC", ".MC", ".MC", "Memory Card Image File (*.mc) | *.mc|",
         "Memory Card Image File (*.MC) | *.MC|", "MemCard Image File(*.mc).", 0},
        {"GME", "GME", ".GME", ".GME", "DexDrive Mem Image File (*.gme) | *.gme|",
         "DexDrive Mem Image File (*.GME) | *.GME|", "DexDrive Mem Image File(*.gme).", 3904},
        {"DDF", "DDF", ".DDF", ".DDF", "DataDeck Mem Image File (*.ddf) | *.ddf|",
         "DataDeck Mem Image File (*.DDF) | *.DDF|", "DataDeck Mem Image File(*.ddf).", 0},
    };
    for (int code = 0; code < kFormatCount; ++code) {
        const auto& info = GetCardFormatInfo(CardFormatFromCode(code));
        const Row& r = rows[code];
        EXPECT_EQ(CardFormatCode(info.code), code);
        EXPECT_STREQ(info.label, r.label);
        EXPECT_STREQ(info.writerExtension, r.writerExt);
        EXPECT_STREQ(info.newExtension, r.newExt);
        EXPECT_STREQ(info.convertExtension, r.convertExt);
        EXPECT_STREQ(info.filter, r.filter);
        EXPECT_STREQ(info.newFilter, r.newFilter);
        EXPECT_STREQ(info.typeChoice, r.typeChoice);
        // The number of bytes in front of the card data, such as 3904 for GME; most formats have
        // none.
        EXPECT_EQ(info.headerSize, r.header);
    }
    EXPECT_STREQ(kAllFilesFilter, "All Files (*.*) |*.*|");
    // DataDeck images are not among them, and the Memory Library comes last.
    EXPECT_EQ(AllSupportFilter(), "All Support Files|*.mcd;*.mem;*.mc;*.gme;*.mlb|");
    // -1 and 6 are the nearest values on either side of the valid range 0 to 5.
    EXPECT_FALSE(IsCardFormat(-1));
    EXPECT_FALSE(IsCardFormat(6));
}

TEST(CardFormat, CodesOutsideTheSixFailInEveryBuild) {
    // The card-type dialog answers -1 when nothing is chosen; that must never index the table.
    for (const int code : {-1, 6, 1000}) {
        EXPECT_THROW(CardFormatFromCode(code), std::out_of_range) << code;
        // The cast gets past the check in CardFormatFromCode, so GetCardFormatInfo has to test the
        // range itself before it looks anything up.
        EXPECT_THROW(GetCardFormatInfo(static_cast<CardFormat>(code)), std::out_of_range) << code;
    }
    EXPECT_EQ(CardFormatFromCode(4), kFormatGME);
}

// An extension counts when it is wholly lower case or wholly upper case. Everything else gives
// code 0, MCD, without an error: "Mem" is 0 and not 1, and so are the empty string, "mcr" and the
// mere beginning "m". A caller therefore can't tell a real MCD extension from an unknown one by
// the result.
TEST(CardFormat, ExtensionsMatchExactlyInEitherCaseOnly) {
    const std::pair<const char*, int> cases[] = {
        {"mcd", 0}, {"MCD", 0}, {"mem", 1}, {"MEM", 1}, {"mlb", 2}, {"MLB", 2},
        {"mc", 3},  {"MC", 3},  {"gme", 4}, {"GME", 4}, {"ddf", 5}, {"DDF", 5},
        {"Mem", 0}, {"Gme", 0}, {"gMe", 0}, {"", 0},    {"mcr", 0}, {"m", 0},
    };
    for (const auto& [ext, code] : cases) {
        EXPECT_EQ(CardFormatCode(CardFormatFromExtension(ext)), code) << ext;
    }
}

// The text after the last dot of the last path part, with its letter case kept: "a.b.gme" gives
// "gme". A dot in a folder name doesn't count, and a name that ends in a dot has an empty
// extension, just like a name without one.
TEST(CardFormat, FileExtensionIsTakenFromTheFileNameOnly) {
    EXPECT_EQ(FileExtension("/cards/x.MEM"), "MEM");
    EXPECT_EQ(FileExtension("/cards/a.b.gme"), "gme");
    EXPECT_EQ(FileExtension("/cards.old/card"), "");
    EXPECT_EQ(FileExtension("card."), "");
    EXPECT_EQ(FileExtension("card"), "");
}

// Unlike FileExtension, this looks at the whole path. A dot in a folder name is enough, so
// "/home/me/cards.d/newcard" counts as having one although the file name itself has none.
TEST(CardFormat, PathsWithADotAnywhereGetNoExtension) {
    EXPECT_TRUE(PathHasNoDot("/home/me/cards/newcard"));
    EXPECT_FALSE(PathHasNoDot("/home/me/cards.d/newcard"));
    EXPECT_FALSE(PathHasNoDot("newcard.mcd"));
}

TEST(CardFormat, NamesRoundTrip) {
    for (const CardFormat format : kAllCardFormats) {
        // Starts as a format other than the expected one, so that a parse which reports success
        // without setting the result is noticed for every format but DDF.
        CardFormat parsed = kFormatDDF;
        ASSERT_TRUE(ParseFormatName(FormatName(format), parsed));
        EXPECT_EQ(parsed, format);
    }
    CardFormat parsed = kFormatMCD;
    // The upper-case name is accepted here as well.
    EXPECT_TRUE(ParseFormatName("GME", parsed));
    EXPECT_EQ(parsed, kFormatGME);
    // An unknown name is refused, where CardFormatFromExtension would have answered MCD for the
    // same text.
    EXPECT_FALSE(ParseFormatName("mcr", parsed));
}

// Walks through the page line by line, remembering the line before, and collects a name and
// description pair for each format. The pairs must match kAllCardFormats in number and order, so a
// format added to the table has to be added to the page at the same place.
TEST(CardFormat, TheManualPageListsEveryFormatAsTheTableHasIt) {
    // Its FORMATS section: ".TP", ".B name", then the description, for each format.
    std::ifstream page(QUILLBOX_CLI_MAN_PAGE);
    // Prints the path when the page can't be opened; otherwise the test would fail later with
    // nothing but an empty list.
    ASSERT_TRUE(page) << QUILLBOX_CLI_MAN_PAGE;
    std::vector<std::pair<std::string, std::string>> listed;
    bool bInFormats = false;
    for (std::string line, previous; std::getline(page, line); previous = line) {
        if (line.rfind(".SH", 0) == 0) {
            // Each section heading sets this anew, so bold lines in the sections before and after
            // FORMATS are left out.
            bInFormats = line == ".SH FORMATS";
        } else if (bInFormats && line.rfind(".B ", 0) == 0) {
            // Drops the three characters of ".B " and leaves the description empty until the next
            // line is read.
            listed.emplace_back(line.substr(3), "");
        } else if (bInFormats && previous.rfind(".B ", 0) == 0) {
            // Only the line directly after the name is taken. The list can't be empty here, since
            // the ".B" line before it was in the same section and has added its entry.
            listed.back().second = line;
        }
    }
    // Has to stop the test on a mismatch, because the loop indexes kAllCardFormats by the length
    // of the list.
    ASSERT_EQ(listed.size(), kAllCardFormats.size());
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const CardFormat format = kAllCardFormats[i];
        EXPECT_EQ(listed[i].first, FormatName(format));
        // The description must begin with the format's name from the table; more text may follow
        // it.
        EXPECT_EQ(listed[i].second.rfind(GetCardFormatInfo(format).name, 0), 0u)
            << listed[i].second;
    }
}

} // namespace
