/*
 * Keeps images in shared data behind a handle: Create makes it, Add copies bitmaps in, and Detach
 * gives the handle away, leaving Add to return -1 until the next Create.
 */
#include "platform/CImageList.h"

#include <utility>

bool CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow) {
    auto data = std::make_shared<ImageListData>();
    data->cx = cx;
    data->cy = cy;
    data->flags = nFlags;
    data->grow = nGrow;
    // A negative count would become a huge size_t and make reserve throw.
    data->images.reserve(static_cast<std::size_t>(nInitial > 0 ? nInitial : 0));
    m_hImageList = std::move(data);
    return true;
}

int CImageList::Add(const CBitmap* pImage, const CBitmap* /*pMask*/) {
    if (!m_hImageList || pImage == nullptr) {
        return -1;
    }
    m_hImageList->images.push_back(*pImage);
    return static_cast<int>(m_hImageList->images.size()) - 1;
}

int CImageList::GetImageCount() const {
    return m_hImageList ? static_cast<int>(m_hImageList->images.size()) : 0;
}

HIMAGELIST CImageList::Detach() {
    return std::exchange(m_hImageList, nullptr);
}
