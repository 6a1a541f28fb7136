#pragma once

#include "card/CMemRecord.h"
#include "platform/CListCtrl.h"

// What a console-deleted save's entry says when the user points at it.
inline constexpr char kConsoleDeletedNote[] = "deleted on the console";

// Puts a save into a save list as entry nIndex showing image nImage of the list's image list.
// The entry reads the save's title as the console shows it, and carries the same text as its
// tooltip, so that a title wider than the list's column can still be read whole; a save the
// console deleted is greyed, with a note saying so. Returns the entry's index, as InsertItem
// does.
int InsertSaveEntry(CListCtrl& list, int nIndex, const CMemRecord& rec, int nImage);
