/*
 * Places cards in the main window's current slot for tests and builds decoded cards without a
 * file. Both entry points go through Install, which hands the card to the window, and end with
 * ShowCard, which displays the window's current card. The card must have its records before
 * ShowCard runs, since the count and the list come from them.
 */
#include "CardSlots.h"

#include "CardBuilder.h"

#include "res/Resource.h"

#include <stdexcept>

namespace testsupport {

namespace {

CMemCard& Install(CQuillboxDlg& dlg, std::unique_ptr<CMemCard> card) {
    CCardSlot& slot = dlg.CurSlot();
    // Refuses an occupied slot before anything changes, so a test that forgot its slot's state
    // stops here and the card already there stays.
    if (slot.m_pCard) {
        throw std::logic_error("the current slot already holds a card");
    }
    CMemCard& installed = dlg.PutCurrentCard(std::move(card));
    // The window's current list has to be the one of the slot that got the card, or the saves
    // would be listed elsewhere.
    dlg.m_pCurList = &slot.m_list;
    return installed;
}

void ShowCard(CQuillboxDlg& dlg) {
    // Relies on Install having made the new card the current one.
    CMemCard& card = *dlg.m_pCurCard;
    IDialogHost& host = *dlg.GetHost();
    host.SetDlgItemText(IDC_BLOCKCOUNT, std::to_string(card.m_records.size()));
    // The window's own routine, so that a test's list can never differ from Open's.
    dlg.FillSaveList(card);
}

} // namespace

CMemCard& OpenInCurrentSlot(CQuillboxDlg& dlg, const std::string& path, CardFormat format) {
    CMemCard& card = Install(dlg, std::make_unique<CMemCard>());
    // LoadFile takes no arguments, so format and name have to be on the card before the call.
    card.m_nFormat = format;
    card.m_strFileName = path;
    dlg.GetHost()->SetDlgItemText(IDC_FILENAME, path);
    card.LoadFile();
    card.SelectRecord(0);
    ShowCard(dlg);
    return card;
}

CMemCard& PutInCurrentSlot(CQuillboxDlg& dlg, std::unique_ptr<CMemCard> card) {
    CMemCard& installed = Install(dlg, std::move(card));
    dlg.GetHost()->SetDlgItemText(IDC_FILENAME, installed.m_strFileName);
    ShowCard(dlg);
    return installed;
}

std::unique_ptr<CMemCard> CardWithSaves(const std::vector<std::string>& titles, CardFormat format,
                                        const std::string& fileName) {
    auto card = std::make_unique<CMemCard>();
    card->m_nFormat = format;
    card->m_strFileName = fileName;
    int position = 0;
    for (const auto& title : titles) {
        SaveSpec save;
        save.title = title;
        // Save id and decoded place use the same number, as position moves on only in the Decode
        // call: the first title gets SAVE0 and place 0, the second SAVE1 and place 1.
        save.saveId = "SAVE" + std::to_string(position);
        auto rec = std::make_unique<CMemRecord>();
        rec->m_frame = MakeFrame(save);
        rec->m_block = MakeBlock(save);
        rec->Decode(position++);
        card->m_records.push_back(std::move(rec));
    }
    // No load runs here, so the count is set by hand to match the records.
    card->m_nCount = static_cast<int>(card->m_records.size());
    card->SelectRecord(0);
    return card;
}

std::vector<std::string> LiveTitles(const CMemCard& card) {
    std::vector<std::string> titles;
    for (int i = 0; const CMemRecord* rec = card.LiveRecord(i); ++i) {
        titles.push_back(rec->TitleText());
    }
    return titles;
}

} // namespace testsupport
