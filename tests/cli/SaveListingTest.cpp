/*
 * Pins down how raw bytes, paths and icon pixels are turned into text. The three string tests run
 * a table of inputs and wanted outputs through one function apiece and print the input when a row
 * fails. The icon test sets four pixels of a 16 x 16 bitmap and looks for them at computed offsets
 * in the hex string.
 */
#include "cli/SaveListing.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Cases = std::vector<std::pair<std::string, std::string>>;

TEST(SaveListing, TerminalTextEscapesEveryByteATerminalMightAct) {
    // Wanted strings spell the escape out as characters, so \\x01 is four of them. The NUL case
    // passes its length, since a plain literal would end at the NUL.
    const Cases cases = {
        {"SAVE 01 ~", "SAVE 01 ~"},
        {"\x01\x1b[2J", "\\x01\\x1b[2J"},
        {"\x7f\x80\xe9\xff", "\\x7f\\x80\\xe9\\xff"},
        {"a\\b", "a\\x5cb"}, // a literal backslash must not read as the start of an escape
        {std::string("\0z", 2), "\\x00z"},
    };
    for (const auto& [in, want] : cases) {
        EXPECT_EQ(cli::TerminalText(in), want) << in;
    }
}

TEST(SaveListing, JsonBytesCarriesEachByteAsItsCodePoint) {
    const Cases cases = {
        {"SLUS-00001", "\"SLUS-00001\""},
        {"a\"b\\c/", "\"a\\\"b\\\\c/\""},
        {"\x01\n\x1f\x7f", "\"\\u0001\\u000a\\u001f\\u007f\""},
        {"\x80\xe9\xff", "\"\xc2\x80\xc3\xa9\xc3\xbf\""},
        {"\xe3\x82\xab", "\"\xc3\xa3\xc2\x82\xc2\xab\""}, // bytes, even when they look like UTF-8
        {"", "\"\""},
    };
    for (const auto& [in, want] : cases) {
        EXPECT_EQ(cli::JsonBytes(in), want) << in;
    }
}

TEST(SaveListing, JsonPathKeepsUtf8AndFallsBackToBytes) {
    const Cases cases = {
        {"/tmp/\xe3\x82\xab\xe3\x83\xbc\xe3\x83\x89.mcd",
         "\"/tmp/\xe3\x82\xab\xe3\x83\xbc\xe3\x83\x89.mcd\""},
        {"/tmp/\xf0\x9f\x92\xbe.gme", "\"/tmp/\xf0\x9f\x92\xbe.gme\""},
        {"a\"b\\c\td", "\"a\\\"b\\\\c\\u0009d\""},
        {"/tmp/\xe9.mcd", "\"/tmp/\xc3\xa9.mcd\""},                   // Latin-1 name
        {"\xc0\xaf", "\"\xc3\x80\xc2\xaf\""},                         // overlong form
        {"\xed\xa0\x80", "\"\xc3\xad\xc2\xa0\xc2\x80\""},             // a surrogate
        {"x\xe3\x82", "\"x\xc3\xa3\xc2\x82\""},                       // cut short
        {"\xf4\x90\x80\x80", "\"\xc3\xb4\xc2\x90\xc2\x80\xc2\x80\""}, // past U+10FFFF
    };
    for (const auto& [in, want] : cases) {
        EXPECT_EQ(cli::JsonPath(in), want) << in;
    }
}

TEST(SaveListing, IconHexIsRowMajorRedFirst) {
    CBitmap icon(16, 16);
    icon.SetPixel(0, 0, RGB(0x01, 0x02, 0x03));
    icon.SetPixel(15, 0, RGB(0xAA, 0xBB, 0xCC));
    icon.SetPixel(0, 1, RGB(0xFE, 0x00, 0x10));
    icon.SetPixel(15, 15, RGB(0xFF, 0xFF, 0xFF));
    const std::string hex = cli::IconHex(icon);
    // 16 x 16 pixels of six digits make 1536. The size is asserted first because substr throws
    // when it starts past the end.
    ASSERT_EQ(hex.size(), 1536u);
    EXPECT_EQ(hex.substr(0, 6), "010203");
    EXPECT_EQ(hex.substr(15 * 6, 6), "aabbcc");
    // Pixel (0, 1) is number 16 counted along the rows; counted down the columns it would be
    // number 1, which is expected black below.
    EXPECT_EQ(hex.substr(16 * 6, 6), "fe0010");
    EXPECT_EQ(hex.substr(255 * 6, 6), "ffffff");
    EXPECT_EQ(hex.substr(6, 6), "000000");
}

} // namespace
