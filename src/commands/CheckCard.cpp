#include "app/CQuillboxDlg.h"

#include "cardfile/CardCheck.h"

#include <string>
#include <vector>

namespace {

constexpr std::size_t kMostLinesShown = 12;

// The findings one per line, at most a screenful of them.
std::string Lines(const std::vector<const cardcheck::Finding*>& findings) {
    std::string text;
    for (std::size_t i = 0; i < findings.size() && i < kMostLinesShown; ++i) {
        text += "\n" + findings[i]->text;
    }
    if (findings.size() > kMostLinesShown) {
        text += "\n... and " + std::to_string(findings.size() - kMostLinesShown) + " more";
    }
    return text;
}

} // namespace

void CQuillboxDlg::OnCheckCard() {
    // Only a card read from a file has a file to judge.
    if (m_pCurCard == nullptr || m_pCurCard->m_strFileName.empty()) {
        return;
    }
    const auto findings = cardcheck::CheckFile(m_pCurCard->m_strFileName, m_pCurCard->m_nFormat);
    std::vector<const cardcheck::Finding*> all;
    for (const auto& f : findings) {
        all.push_back(&f);
    }
    const std::string text = findings.empty() ? m_pCurCard->m_strFileName + ": no problems found."
                                              : m_pCurCard->m_strFileName + ":" + Lines(all);
    m_pHost->MessageBox(text, "Check Card", MB_OK | MB_ICONINFORMATION);
}

void CQuillboxDlg::WarnAboutCardProblems(const CMemCard& card) {
    // What the loader noticed (a short file, a file read as another container than its name
    // says) comes first; the check adds what a save would change besides. Every save rebuilds
    // the DexDrive header from the directory by design, and a short file is already told of.
    const std::string note = card.LoadNote();
    const auto findings = cardcheck::CheckFile(card.m_strFileName, card.m_nFormat);
    std::vector<const cardcheck::Finding*> changing;
    for (const auto& f : findings) {
        const bool bTold = f.kind == cardcheck::Kind::FileLength && card.m_nMissingBytes > 0;
        if (f.bChangedBySave && f.kind != cardcheck::Kind::GmeHeader && !bTold) {
            changing.push_back(&f);
        }
    }
    std::string text = note;
    if (!changing.empty()) {
        text += (text.empty() ? "" : "\n\n") + card.m_strFileName +
                " has problems that saving the card would change:" + Lines(changing);
    }
    if (!text.empty()) {
        m_pHost->AfxMessageBox(text, MB_OK);
    }
}
