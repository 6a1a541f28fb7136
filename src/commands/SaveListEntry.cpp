#include "commands/SaveListEntry.h"

int InsertSaveEntry(CListCtrl& list, int nIndex, const CMemRecord& rec, int nImage) {
    const std::string text = rec.TitleText();
    const int nItem = list.InsertItem(nIndex, text, nImage);
    if (nItem >= 0) {
        list.SetItemToolTip(nItem, text);
        if (rec.IsConsoleDeleted()) {
            list.SetItemGreyed(nItem, true, kConsoleDeletedNote);
        }
    }
    return nItem;
}
