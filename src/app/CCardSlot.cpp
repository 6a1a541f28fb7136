#include "app/CCardSlot.h"

#include "card/CardLayout.h"
#include "platform/WinTypes.h"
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

constexpr UINT kImageListFlags = ILC_COLOR16;
constexpr int kImageListInitial = 15;
constexpr int kImageListGrow = 100;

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

CImageList& CCardSlot::PrepareImageList() {
    if (!m_imgList) {
        m_imgList.Create(cardlayout::kIconSide, cardlayout::kIconSide, kImageListFlags,
                         kImageListInitial, kImageListGrow);
    }
    // Handed over only when the list shows another: the host lays its icons out anew each time.
    if (m_list.GetImageList(LVSIL_SMALL) != m_imgList.GetSafeHandle()) {
        m_list.SetImageList(&m_imgList, LVSIL_SMALL);
    }
    return m_imgList;
}
