#pragma once

#include "app/CCardSlot.h"
#include "card/CMemRecord.h"
#include "platform/CListCtrl.h"

// What a console-deleted save's entry says when the user points at it.
inline constexpr char kConsoleDeletedNote[] = "deleted on the console";

// Puts rec into slot's list as entry nIndex: its first icon goes into the slot's image list
// (made first if the slot has none) and the entry shows it. The entry reads the save's title as
// the console shows it, and carries the same text as its tooltip, so that a title wider than
// the list's column can still be read whole; its state is shown as ShowSaveState shows it.
// Every way a save comes into a list goes through here, so that the same save looks the same
// however it came. Returns the entry's index, as InsertItem does.
int PutSaveEntry(CCardSlot& slot, int nIndex, const CMemRecord& rec);

// The tool tip of rec's entry: its title, and under it its DexDrive comment where it has one.
std::string SaveToolTip(const CMemRecord& rec);

// Shows entry nItem of list as rec now stands: greyed, with a note saying so, while the console
// has it deleted; as any other save once it is restored.
void ShowSaveState(CListCtrl& list, int nItem, const CMemRecord& rec);
