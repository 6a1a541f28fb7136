#pragma once

#include "app/CCardSlot.h"
#include "cardfile/CMemCard.h"
#include "platform/CDialog.h"
#include "platform/CImageList.h"
#include "platform/CListCtrl.h"
#include "platform/WinTypes.h"

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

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

    // Opens path into the current slot as Open does once its dialog has given a path: the save
    // prompt for the slot's card first, then the other slot's file refused, the format from the
    // extension, the list filled. A file that cannot be read leaves its error to the caller.
    void OpenFileInCurrentSlot(const std::string& path);

    // Files to open when the window starts: the first into MemCard1, the second into MemCard2.
    std::vector<std::string> m_startPaths;

    // Fills the current list view with card's saves, right after card was read: one entry per
    // record, in record order, each put there as every save arrives in a list (PutSaveEntry).
    // The only routine that fills a slot's list.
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
    void OnDropFiles();
    void OnDropSave(NMHDR* pNMHDR, LRESULT* pResult);
    void OnRclickList1(NMHDR* pNMHDR, LRESULT* pResult);
    void OnPopupCut();
    void OnCheckCard();
    // Restore, beside Cut: brings back the focused save when the console deleted it. Defined in
    // commands/.
    void OnPopupRestore();
    void OnMemCard1();
    void OnMemCard2();
    void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
    void OnDestroy();
    void OnPaint();
    void OnItemchangedList(NMHDR* pNMHDR, LRESULT* pResult);

    // Copy and Move take the selected save of the current slot to the card of the other slot;
    // Delete takes the focused save off the current card, Clear all of them. Defined in
    // commands/.
    void OnCopySave();
    void OnMoveSave();
    void OnDeleteSave();
    void OnClearCard();
    // A double click in either list is a Copy.
    void OnDblclkList(NMHDR* pNMHDR, LRESULT* pResult);

    // The popup menu's file commands: Export writes the focused save into a single-save file,
    // Import adds the save of such a file to the current card under Copy's rules, Save Icon
    // writes the focused save's icon frames as a PNG picture. Defined in commands/.
    void OnExportSave();
    void OnImportSave();
    // Puts the save in the single-save file at path on the current card, by Copy's rules, as
    // Import does once its file is chosen.
    void ImportSaveFile(const std::string& path);
    void OnSaveIcon();
    void OnEditComment();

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

    // Open's first steps: the slot's card closed (with the save prompt) and a new, blank card
    // put in its place, the slot's list made current. False when the user kept the old card.
    bool BeginOpen();

    // Open's steps once a path is known: the other slot's file refused, the card read.
    void LoadIntoCurrentSlot(const std::string& path);

    // Tells the user once, right after a card was read, what is wrong with its file that
    // writing it back would change.
    void WarnAboutCardProblems(const CMemCard& card);

    // Asks whether to replace strTarget when it exists; returns whether to go on.
    bool ConfirmReplace(const std::string& strTarget);

    // The save the focused entry of the current list stands for, or null.
    const CMemRecord* FocusedSave() const;

    // Asks for the file a Save File dialog with request names, puts dottedExtension on a name
    // that does not end in it, and asks before that file is replaced. Returns the path, or
    // nothing when the user gave none or would not replace it.
    std::optional<std::string> AskTargetFile(FileDialogRequest request,
                                             std::string_view dottedExtension);

    // What Copy and Move share: the checks, and the copy of the selected save appended to the
    // other slot's card, list and image list. Returns whether the copy was made, and in nSource
    // the list index of the save copied.
    bool CopySelectedSave(int& nSource, bool bMove);

    // Restores save nItem of the current card, which the console deleted, and shows its entry
    // as a save in use; otherwise tells the user why not. Returns whether it was restored.
    bool RestoreSave(int nItem);

    // Before save nItem of the current card, which the console deleted, goes onto a Memory
    // Library card: says that such a card keeps only saves in use and offers to restore it
    // first. Returns whether to go on, with the save restored.
    bool OfferRestoreForLibrary(int nItem, bool bMove);

    // Asks whether to convert into a Memory Library file that leaves out nSaves saves which
    // no restore brings back; true for go on.
    bool ConfirmUnkeptLeftOut(int nSaves);

    // Before the current card, holding saves the console deleted, is converted into a Memory
    // Library file: offers to restore them first or to leave them out. Returns whether to go
    // on; those that could not be restored are left out once the user agreed.
    bool OfferRestoreAllForLibrary();

    // Asks before the current card is written into its own file (strPath as chosen, before the
    // writer's extension) when another program has changed that file since it was read.
    // Returns IDYES to write it, IDNO to choose another name, IDCANCEL to keep the card.
    int ConfirmChangedOwnFile(const std::string& strPath);
};
