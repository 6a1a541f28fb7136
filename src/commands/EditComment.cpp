#include "app/CQuillboxDlg.h"

#include "cardfile/CardFormat.h"
#include "commands/SaveListEntry.h"

#include <optional>
#include <string>

void CQuillboxDlg::OnEditComment() {
    const int nItem = GetFocusedItem();
    CMemRecord* pSave = m_pCurCard != nullptr ? m_pCurCard->LiveRecord(nItem) : nullptr;
    // The menu greys the item on a card whose container keeps no comments; the command may
    // still be sent, so the rule is asked again.
    if (pSave == nullptr || !m_pCurCard->KeepsComments()) {
        return;
    }
    const std::optional<std::string> text =
        m_pHost->PromptText("Edit Comment", "Comment:", pSave->m_strComment);
    if (!text || *text == pSave->m_strComment) {
        return;
    }
    if (const std::string problem = dexdrive::CommentProblem(*text); !problem.empty()) {
        m_pHost->AfxMessageBox("The comment is not set: " + problem + ".", MB_OK);
        return;
    }
    m_pCurCard->SetComment(*pSave, *text);
    m_pCurList->SetItemToolTip(nItem, SaveToolTip(*pSave));
}
