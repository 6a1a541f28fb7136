/*
 * Builds the dialog and menu layouts as static data that the rest of the program reads through
 * const references. The main dialog and the popup menu are written out by hand, while the
 * card-type dialog is worked out from the table of card formats, so its rows, button ids and
 * height follow that table. A template is made at the first call that asks for it and then shared.
 * Control ids count within one dialog only: IDC_TYPE_MCD and IDC_MEMCARD2 are both 1019.
 */
#include "res/Resource.h"

#include "cardfile/CardFormat.h"

namespace {

// Shared by both lists of the main dialog, which show one selected entry at a time; IDC_LIST2 adds
// LVS_EDITLABELS to it.
constexpr std::uint32_t kListStyle =
    LVS_LIST | LVS_SINGLESEL | LVS_ALIGNLEFT | WS_BORDER | WS_TABSTOP | WS_VISIBLE;
constexpr std::uint32_t kButton = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
// A radio button drawn as a push button: the one for the chosen slot stays pressed in.
constexpr std::uint32_t kSlotButton = BS_AUTORADIOBUTTON | BS_PUSHLIKE | WS_VISIBLE;
constexpr std::uint32_t kReadOnlyEdit =
    ES_READONLY | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE;

} // namespace

const DialogTemplate& MainDialogTemplate() {
    // The two lists take the same rectangle, 175 by 127 units at (13, 70). Two controls carry
    // IDC_STATIC, so that id does not tell them apart.
    static const DialogTemplate t{
        IDD_QUILLBOX_DIALOG,
        "记忆卡管理",
        203,
        248,
        "Arial",
        10,
        WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
        {
            {IDC_LIST1, ControlKind::ListView, "", 13, 70, 175, 127, kListStyle, WS_EX_CLIENTEDGE},
            {IDC_MEMCARD_GROUP, ControlKind::GroupBox, "MemCard", 7, 24, 188, 199,
             BS_GROUPBOX | WS_VISIBLE, 0},
            {IDC_COPY, ControlKind::PushButton, "Co&py", 17, 203, 27, 14, kButton, 0},
            {IDC_DELETE, ControlKind::PushButton, "&Delete", 52, 203, 27, 14, kButton, 0},
            {IDC_CLEAR, ControlKind::PushButton, "Cl&ear", 87, 203, 27, 14, kButton, 0},
            {IDC_OPEN, ControlKind::PushButton, "&Open", 13, 36, 38, 14, kButton, 0},
            {IDC_CLOSE, ControlKind::PushButton, "&Close", 58, 36, 38, 14, kButton, 0},
            {IDC_NEW, ControlKind::PushButton, "&New", 104, 36, 38, 14, kButton, 0},
            {IDC_FILENAME, ControlKind::Edit, "", 13, 54, 97, 12, kReadOnlyEdit, 0},
            {IDC_LIST2, ControlKind::ListView, "", 13, 70, 175, 127, kListStyle | LVS_EDITLABELS,
             WS_EX_CLIENTEDGE},
            {IDC_MEMCARD1, ControlKind::RadioButton, "MemCard1", 13, 7, 51, 15, kSlotButton, 0},
            {IDC_MEMCARD2, ControlKind::RadioButton, "MemCard2", 82, 7, 57, 15, kSlotButton, 0},
            {IDC_BLOCKCOUNT, ControlKind::Edit, "", 168, 54, 17, 12, kReadOnlyEdit, 0},
            {IDC_STATIC, ControlKind::Static, "BLKs:", 145, 56, 21, 10, SS_LEFT | WS_VISIBLE, 0},
            {IDC_CONVERT, ControlKind::PushButton, "Con&vert", 157, 203, 27, 14, kButton, 0},
            {IDC_PREVIEW, ControlKind::Edit, "", 154, 7, 20, 15,
             WS_BORDER | WS_DISABLED | WS_VISIBLE, 0},
            {IDC_MOVE, ControlKind::PushButton, "&Move", 122, 203, 27, 14, kButton, 0},
            {IDC_STATIC, ControlKind::Static, "Quillbox", 7, 229, 188, 12,
             SS_LEFT | SS_SUNKEN | WS_VISIBLE, 0},
        },
        {{'K', ID_CHECK_CARD}},
    };
    return t;
}

namespace {

// The card-type dialog's buttons count up from IDC_TYPE_MCD in code order, but for an id that
// was left out after the third.
constexpr int CardTypeButtonId(CardFormat format) {
    // The third button has code 2 and id 1019 + 2 = 1021; the next has code 3 and id 1019 + 3 + 1
    // = 1023, past the gap.
    const int code = CardFormatCode(format);
    return IDC_TYPE_MCD + code + (code >= 3 ? 1 : 0);
}
// Ties the formula to the ids in Resource.h: a format put elsewhere in the code order, or an id
// renumbered, stops the build here.
static_assert(CardTypeButtonId(kFormatMEM) == IDC_TYPE_MEM &&
              CardTypeButtonId(kFormatMLB) == IDC_TYPE_MLB &&
              CardTypeButtonId(kFormatMC) == IDC_TYPE_MC &&
              CardTypeButtonId(kFormatGME) == IDC_TYPE_GME &&
              CardTypeButtonId(kFormatDDF) == IDC_TYPE_DDF);

} // namespace

const DialogTemplate& CardTypeDialogTemplate() {
    // One button per row of the format table, a line of 15 units each, with OK below them.
    constexpr int kFirstY = 10;
    constexpr int kLine = 15;
    // With six formats the rows end at 10 + 15 * 6 = 100, so OK stands at 104, and the dialog is
    // 104 + 14 + 7 = 125 units high.
    constexpr int kOkY = kFirstY + kLine * kFormatCount + 4;
    // A lambda, because the controls are appended in a loop; it runs once, when the static is
    // first needed.
    static const DialogTemplate t = [] {
        constexpr std::uint32_t radio = BS_AUTORADIOBUTTON | WS_TABSTOP | WS_VISIBLE;
        DialogTemplate d{
            IDD_CARDTYPE_DIALOG,
            "Dialog",
            187,
            kOkY + 14 + 7,
            "Arial",
            10,
            WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
            {{IDOK, ControlKind::DefPushButton, "OK", 7, kOkY, 173, 14,
              BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0}},
        };
        // Row and id come from the format's code, not from its place in the loop: code 5 stands at
        // 10 + 15 * 5 = 85. WS_GROUP on code 0 alone starts the radio group there, so the buttons
        // after it belong to the same group.
        for (const CardFormat format : kAllCardFormats) {
            const int code = CardFormatCode(format);
            d.controls.push_back({CardTypeButtonId(format), ControlKind::RadioButton,
                                  GetCardFormatInfo(format).typeChoice, 20, kFirstY + kLine * code,
                                  160, 10, code == 0 ? radio | WS_GROUP : radio, 0});
        }
        return d;
    }();
    return t;
}

const MenuTemplate& SaveListMenu() {
    static const MenuTemplate m{
        IDR_SAVELIST_MENU,
        {{"Popup",
          {{ID_POPUP_CUT, "&Cut"},
           {ID_POPUP_RESTORE, "&Restore"},
           {ID_POPUP_COPY, "C&opy"},
           {ID_POPUP_INFO, "Info"},
           {ID_POPUP_EXPORT, "&Export..."},
           {ID_POPUP_IMPORT, "I&mport..."},
           {ID_POPUP_SAVEICON, "Save &Icon..."},
           {ID_POPUP_COMMENT, "Edit Comment..."},
           {ID_CHECK_CARD, "Check &Card...\tCtrl+K"}}}},
    };
    return m;
}

// Knows dialog ids alone: the id of the popup menu gives null like an unknown one, so a caller has
// to check the result.
const DialogTemplate* FindDialogTemplate(int nId) {
    if (nId == IDD_QUILLBOX_DIALOG) {
        return &MainDialogTemplate();
    }
    if (nId == IDD_CARDTYPE_DIALOG) {
        return &CardTypeDialogTemplate();
    }
    return nullptr;
}
