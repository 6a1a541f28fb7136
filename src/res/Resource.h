#pragma once

#include "platform/Resources.h"

// Resource ids.
inline constexpr int IDD_QUILLBOX_DIALOG = 131;
inline constexpr int IDR_SAVELIST_MENU = 136;
inline constexpr int IDD_CARDTYPE_DIALOG = 142;

// Controls of the main dialog.
inline constexpr int IDC_OPEN = 1001;
inline constexpr int IDC_CLOSE = 1002;
inline constexpr int IDC_NEW = 1003;
inline constexpr int IDC_LIST1 = 1009;
inline constexpr int IDC_MEMCARD_GROUP = 1010;
inline constexpr int IDC_COPY = 1011;
inline constexpr int IDC_DELETE = 1012;
inline constexpr int IDC_CLEAR = 1013;
inline constexpr int IDC_LIST2 = 1014;
inline constexpr int IDC_FILENAME = 1015;
inline constexpr int IDC_BLOCKCOUNT = 1016;
inline constexpr int IDC_CONVERT = 1017;
inline constexpr int IDC_MEMCARD1 = 1018;
inline constexpr int IDC_MEMCARD2 = 1019;
inline constexpr int IDC_PREVIEW = 1020;
inline constexpr int IDC_MOVE = 1021;
inline constexpr int IDC_STATIC = -1;

// Controls of the card-type dialog: a radio group with a button for each card format, whose
// index is the format code. The ids jump from 1021 to 1023.
inline constexpr int IDC_TYPE_MCD = 1019;
inline constexpr int IDC_TYPE_MEM = 1020;
inline constexpr int IDC_TYPE_MLB = 1021;
inline constexpr int IDC_TYPE_MC = 1023;
inline constexpr int IDC_TYPE_GME = 1024;
inline constexpr int IDC_TYPE_DDF = 1025;

// Items of the save list's popup menu.
inline constexpr int ID_POPUP_COPY = 32785;
inline constexpr int ID_POPUP_INFO = 32787;
inline constexpr int ID_POPUP_CUT = 32788;
// Shows what is wrong with the current card (the popup's item, and Ctrl+K anywhere).
inline constexpr int ID_CHECK_CARD = 32790;
// Single saves and icons to and from files; ids kept clear of the ones above.
inline constexpr int ID_POPUP_EXPORT = 32800;
inline constexpr int ID_POPUP_IMPORT = 32801;
inline constexpr int ID_POPUP_SAVEICON = 32802;
inline constexpr int ID_POPUP_RESTORE = 32789;
inline constexpr int ID_POPUP_COMMENT = 32803;

const DialogTemplate& MainDialogTemplate();
const DialogTemplate& CardTypeDialogTemplate();
const MenuTemplate& SaveListMenu();

// The template of a dialog id, or null.
const DialogTemplate* FindDialogTemplate(int nId);
