#pragma once

#include "cardfile/CMemCard.h"
#include "platform/CImageList.h"
#include "platform/CListCtrl.h"

#include <memory>

// One of the main window's two card slots, MemCard1 or MemCard2: the card loaded there, the
// list view of its saves, that list's image list and the button that makes the slot current.
// The texts that name the slot to the user come with it, so a command that works on "the
// current slot" or "the other slot" never has to pick between two of everything itself.
class CCardSlot {
public:
    // nSlot 0 is MemCard1 (list view 1009, button 1018), 1 is MemCard2 (list view 1014,
    // button 1019).
    explicit CCardSlot(int nSlot);

    // The dialog and its current-slot pointers refer into the slot; it never moves.
    CCardSlot(const CCardSlot&) = delete;
    CCardSlot& operator=(const CCardSlot&) = delete;

    int GetNumber() const { return m_nSlot; }
    int GetListId() const;
    int GetButtonId() const;

    // The question asked before a modified card of this slot is closed.
    const char* GetSavePrompt() const;

    // The message of a Copy or Move that would put a save into this slot while it holds no card.
    const char* GetNoFileMessage() const;

    // Takes a card into the slot, which must hold none; returns the card now held.
    CMemCard& SetCard(std::unique_ptr<CMemCard> pCard);

    // The slot's image list, made first when the slot has none (16 x 16, 16-bit colour, room
    // for 15, growing by 100), and handed to the slot's list. The only place a slot's image list
    // is made: a card left blank by a cancelled Open has none until a save arrives.
    CImageList& PrepareImageList();

    // Null when the slot holds no card.
    std::unique_ptr<CMemCard> m_pCard;
    CListCtrl m_list;
    CImageList m_imgList;
    CButton m_radio;

private:
    int m_nSlot;
};
