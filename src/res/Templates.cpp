#include "res/Resource.h"

namespace {

constexpr std::uint32_t kListStyle =
    LVS_LIST | LVS_SINGLESEL | LVS_ALIGNLEFT | WS_BORDER | WS_TABSTOP | WS_VISIBLE;
constexpr std::uint32_t kButton = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
constexpr std::uint32_t kSlotButton = BS_AUTORADIOBUTTON | BS_PUSHLIKE | WS_VISIBLE;
constexpr std::uint32_t kReadOnlyEdit =
    ES_READONLY | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE;

} // namespace

const DialogTemplate& MainDialogTemplate() {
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

const DialogTemplate& CardTypeDialogTemplate() {
    constexpr std::uint32_t radio = BS_AUTORADIOBUTTON | WS_TABSTOP | WS_VISIBLE;
    static const DialogTemplate t{
        IDD_CARDTYPE_DIALOG,
        "Dialog",
        187,
        125,
        "Arial",
        10,
        WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
        {
            {IDOK, ControlKind::DefPushButton, "OK", 7, 104, 173, 14,
             BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0},
            {IDC_TYPE_MCD, ControlKind::RadioButton, "Bleem Memory File(*.mcd).", 20, 10, 160, 10,
             radio | WS_GROUP, 0},
            {IDC_TYPE_MEM, ControlKind::RadioButton, "Virtual Game Station Memory File(*.mem).", 20,
             25, 160, 10, radio, 0},
            {IDC_TYPE_MLB, ControlKind::RadioButton, "Memory Library File (My Own Format *.mlb).",
             20, 40, 160, 10, radio, 0},
            {IDC_TYPE_MC, ControlKind::RadioButton, "MemCard Image File(*.mc).", 20, 55, 160, 10,
             radio, 0},
            {IDC_TYPE_GME, ControlKind::RadioButton, "DexDrive Mem Image File(*.gme).", 20, 70, 160,
             10, radio, 0},
            {IDC_TYPE_DDF, ControlKind::RadioButton, "DataDeck Mem Image File(*.ddf).", 20, 85, 160,
             10, radio, 0},
        },
    };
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
           {ID_CHECK_CARD, "Check &Card...\tCtrl+K"}}}},
    };
    return m;
}

const DialogTemplate* FindDialogTemplate(int nId) {
    if (nId == IDD_QUILLBOX_DIALOG) {
        return &MainDialogTemplate();
    }
    if (nId == IDD_CARDTYPE_DIALOG) {
        return &CardTypeDialogTemplate();
    }
    return nullptr;
}
