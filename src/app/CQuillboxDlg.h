#pragma once

#include "app/CCardSlot.h"
#include "cardfile/CMemCard.h"
#include "platform/CDialog.h"
#include "platform/CImageList.h"
#include "platform/CListCtrl.h"
#include "platform/WinTypes.h"

#include <array>
#include <memory>
#include <span>
#include <string>
#include <variant>

// The main window: two card slots, MemCard1 and MemCard2, one of them current. Its card
// commands live beside it in commands/; every user action reaches one of its handlers through
// the message map below.
class CQuillboxDlg : public CDialog {
public:
    CQuillboxDlg();
    ~CQuillboxDlg() override;

    bool OnInitDialog() override;

    // Makes slot nSlot (0 = MemCard1, 1 = MemCard2) current: shows its list, checks its button,
    // points the current members at it and shows its file name and entry count.
    void SwitchSlot(int nSlot);

    // The index of the entry of the current list that has the focus; -1 when none has it or
    // there is no current list.
    int GetFocusedItem() const;

    // Offers to save the current slot's card when it is modified, then closes it. A cancelled
    // Save File dialog keeps the card; the slot's card pointer tells the caller which it was.
    void CloseCurrentCard();

    // The exit prompts: MemCard1 first, then MemCard2.
    void CloseAllCards();

    // Gives the current list view the current slot's image list, made first if there is none
    // (16 x 16, 16-bit colour, room for 15, growing by 100).
    void PrepareSlotImageList();

    // Fills the current list view with card's saves, right after card was read: one entry per
    // record, in record order, with the record's title and first icon. The only routine that
    // fills a slot's list.
    void FillSaveList(const CMemCard& card);

    // Shows the icon of the current slot's focused save, or of its first save when no entry
    // has the focus, enlarged over the preview frame, and makes that save the card's current
    // record. Draws nothing for a card whose current record is null.
    void DrawSavePreview();

    // The current slot and the other one, as m_nCurSlot names them.
    CCardSlot& CurSlot();
    const CCardSlot& CurSlot() const;
    CCardSlot& OtherSlot();
    const CCardSlot& OtherSlot() const;

    // Puts a new card into the current slot, which must hold none, and makes it the current
    // card; the list of the slot is left to the caller to fill. Returns the card.
    CMemCard& PutCurrentCard(std::unique_ptr<CMemCard> pCard);

    // Deletes the current slot's card, if it holds one, and forgets it as the current card.
    void DiscardCurrentCard();

    // MemCard1 and MemCard2. Declared first: the slot members below refer into them.
    std::array<CCardSlot, 2> m_slots{CCardSlot(0), CCardSlot(1)};

    // The members by slot number (m_pCard1, m_list2, ...) are names for the parts of m_slots.
    // The current-slot members (m_pCurCard, m_pCurImgList, m_pCurList) are values of their own,
    // not derived from m_nCurSlot: commands set some of them without switching slots (Clear
    // forgets the current list).
    int m_nCurSlot = 0;
    std::unique_ptr<CMemCard>& m_pCard2 = m_slots[1].m_pCard;
    std::unique_ptr<CMemCard>& m_pCard1 = m_slots[0].m_pCard;
    CMemCard* m_pCurCard = nullptr;
    CImageList& m_imgList1 = m_slots[0].m_imgList;
    CImageList& m_imgList2 = m_slots[1].m_imgList;
    CImageList* m_pCurImgList = nullptr;
    CListCtrl* m_pCurList = nullptr;
    std::string m_strOpenPath;
    CButton& m_radio2 = m_slots[1].m_radio;
    CButton& m_radio1 = m_slots[0].m_radio;
    CListCtrl& m_list2 = m_slots[1].m_list;
    CListCtrl& m_list1 = m_slots[0].m_list;

protected:
    void DoDataExchange() override;
    bool OnWndMsg(UINT message, int nCode, int nId) override;

    void OnOpenCard();
    void OnCloseCard();
    void OnNewCard();
    void OnConvert();
    void OnRclickList1(NMHDR* pNMHDR, LRESULT* pResult);
    void OnPopupCut();
    void OnMemCard1();
    void OnMemCard2();
    void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
    void OnDestroy();
    void OnPaint();
    void OnItemchangedList(NMHDR* pNMHDR, LRESULT* pResult);

private:
    using CommandHandler = void (CQuillboxDlg::*)();
    using NotifyHandler = void (CQuillboxDlg::*)(NMHDR*, LRESULT*);
    using DrawItemHandler = void (CQuillboxDlg::*)(int, LPDRAWITEMSTRUCT);

    // WM_COMMAND and WM_NOTIFY entries match code and id; any other message matches by itself.
    struct MessageMapEntry {
        UINT message;
        int nCode;
        int nId;
        std::variant<CommandHandler, NotifyHandler, DrawItemHandler> handler;
    };
    static std::span<const MessageMapEntry> GetMessageMap();

    // Asks before the writer puts its extension on a path that has none and so lands on an
    // existing file that the Save File dialog never asked about. Returns whether to go on.
    bool ConfirmExtendedTarget(const std::string& strPath);

    // Asks whether to replace strTarget when it exists; returns whether to go on.
    bool ConfirmReplace(const std::string& strTarget);

    // Asks before the current card is written into its own file (strPath as chosen, before the
    // writer's extension) when another program has changed that file since it was read.
    // Returns IDYES to write it, IDNO to choose another name, IDCANCEL to keep the card.
    int ConfirmChangedOwnFile(const std::string& strPath);
};
