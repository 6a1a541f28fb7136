/*
 * Holds the generated card-type dialog against a table written out by hand. The template is
 * computed from the format table, so a change to a format's code, its text or the spacing shows up
 * here as a difference in one named control.
 */
#include "cardfile/CardFormat.h"
#include "res/Resource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Template 142 as the window shows it: its buttons are made from the format table, one per
// row in code order, and must come out exactly as the dialog has always been.
TEST(CardTypeTemplate, HasAButtonPerFormatInCodeOrderAndOkBelow) {
    const DialogTemplate& t = CardTypeDialogTemplate();
    // Compares addresses: the lookup must hand out the one shared template, not an equal copy.
    EXPECT_EQ(&t, FindDialogTemplate(IDD_CARDTYPE_DIALOG));
    EXPECT_EQ(t.caption, "Dialog");
    EXPECT_EQ(t.cx, 187);
    // 10 + 6 * 15 + 4 puts OK at 104; its 14 units and a margin of 7 make 125.
    EXPECT_EQ(t.cy, 125);
    EXPECT_EQ(t.fontName, "Arial");
    EXPECT_EQ(t.fontPointSize, 10);

    struct Control {
        int id;
        ControlKind kind;
        std::string text;
        int x, y, cx, cy;
        std::uint32_t style;
    };
    constexpr std::uint32_t radio = BS_AUTORADIOBUTTON | WS_TABSTOP | WS_VISIBLE;
    // Ids and positions are plain numbers, so that changing a constant cannot change both sides at
    // once. OK comes first, as the template lists it before the radio buttons.
    const std::vector<Control> expected = {
        {IDOK, ControlKind::DefPushButton, "OK", 7, 104, 173, 14,
         BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE},
        {1019, ControlKind::RadioButton, "Bleem Memory File(*.mcd).", 20, 10, 160, 10,
         radio | WS_GROUP},
        {1020, ControlKind::RadioButton, "Virtual Game Station Memory File(*.mem).", 20, 25, 160,
         10, radio},
        {1021, ControlKind::RadioButton, "Memory Library File (My Own Format *.mlb).", 20, 40, 160,
         10, radio},
        {1023, ControlKind::RadioButton, "MemCard Image File(*.mc).", 20, 55, 160, 10, radio},
        {1024, ControlKind::RadioButton, "DexDrive Mem Image File(*.gme).", 20, 70, 160, 10, radio},
        {1025, ControlKind::RadioButton, "DataDeck Mem Image File(*.ddf).", 20, 85, 160, 10, radio},
    };
    // Stops the test here when the sizes differ, since the loop indexes both by the same i.
    ASSERT_EQ(t.controls.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const ControlTemplate& c = t.controls[i];
        const Control& e = expected[i];
        SCOPED_TRACE(e.text);
        EXPECT_EQ(c.id, e.id);
        EXPECT_EQ(c.kind, e.kind);
        EXPECT_EQ(c.text, e.text);
        EXPECT_EQ(std::vector<int>({c.x, c.y, c.cx, c.cy}),
                  std::vector<int>({e.x, e.y, e.cx, e.cy}));
        EXPECT_EQ(c.style, e.style);
        EXPECT_EQ(c.exStyle, 0u);
    }
    EXPECT_EQ(expected.size(), 1 + kAllCardFormats.size());
}

} // namespace
