#include "app/CCardSlot.h"

#include "res/Resource.h"

#include <cassert>
#include <utility>

namespace {

struct SlotTraits {
    int nListId;
    int nButtonId;
    const char* pszSavePrompt;
    const char* pszNoFileMessage;
};

constexpr SlotTraits kSlotTraits[] = {
    {IDC_LIST1, IDC_MEMCARD1, "Do you want to save 1st Card?", "MemCard1 has no file!"},
    {IDC_LIST2, IDC_MEMCARD2, "Do you want to save 2nd Card?", "MemCard2 has no file!"},
};

} // namespace

CCardSlot::CCardSlot(int nSlot) : m_nSlot(nSlot) {
    assert(nSlot == 0 || nSlot == 1);
}

int CCardSlot::GetListId() const {
    return kSlotTraits[m_nSlot].nListId;
}

int CCardSlot::GetButtonId() const {
    return kSlotTraits[m_nSlot].nButtonId;
}

const char* CCardSlot::GetSavePrompt() const {
    return kSlotTraits[m_nSlot].pszSavePrompt;
}

const char* CCardSlot::GetNoFileMessage() const {
    return kSlotTraits[m_nSlot].pszNoFileMessage;
}

CMemCard& CCardSlot::SetCard(std::unique_ptr<CMemCard> pCard) {
    // A card still here would be lost without its save prompt: callers close the slot first.
    assert(!m_pCard && pCard);
    m_pCard = std::move(pCard);
    return *m_pCard;
}
