/*
 * Gives a save's list entry its icon, title, tool tip and greyed state. PutSaveEntry builds a new
 * entry with the help of the other two functions, which also serve alone when a comment or the
 * deleted state of a listed save changes.
 */
#include "commands/SaveListEntry.h"

int PutSaveEntry(CCardSlot& slot, int nIndex, const CMemRecord& rec) {
    CImageList& images = slot.PrepareImageList();
    const int nImage = images.Add(rec.m_pIcon1.get(), rec.m_pIcon1.get());
    const std::string text = rec.TitleText();
    const int nItem = slot.m_list.InsertItem(nIndex, text, nImage);
    if (nItem >= 0) {
        slot.m_list.SetItemToolTip(nItem, SaveToolTip(rec));
        ShowSaveState(slot.m_list, nItem, rec);
    }
    return nItem;
}

std::string SaveToolTip(const CMemRecord& rec) {
    const std::string comment = rec.CommentText();
    return comment.empty() ? rec.TitleText() : rec.TitleText() + "\n" + comment;
}

void ShowSaveState(CListCtrl& list, int nItem, const CMemRecord& rec) {
    const bool bDeleted = rec.IsConsoleDeleted();
    list.SetItemGreyed(nItem, bDeleted, bDeleted ? kConsoleDeletedNote : "");
}
