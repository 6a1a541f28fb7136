#pragma once

#include "platform/CBitmap.h"
#include "platform/WinTypes.h"

#include <memory>
#include <vector>

// The images of an image list. A list view that is handed one keeps it alive for as long as it
// shows it; the CImageList object that made it may let go of it earlier (Detach).
struct ImageListData {
    int cx = 0;
    int cy = 0;
    UINT flags = 0;
    int grow = 0;
    std::vector<CBitmap> images;
};
using HIMAGELIST = std::shared_ptr<ImageListData>;

class CImageList {
public:
    // A new, empty image list of cx x cy images, with room for nInitial of them to begin with.
    bool Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow);

    // Appends an image; the list has no mask, so pMask is ignored. Returns the new image's index.
    int Add(const CBitmap* pImage, const CBitmap* pMask);

    int GetImageCount() const;

    // Whether the object holds an image list.
    HIMAGELIST GetSafeHandle() const { return m_hImageList; }
    explicit operator bool() const { return m_hImageList != nullptr; }

    // Lets go of the image list without destroying it; whoever else holds it keeps it.
    HIMAGELIST Detach();

private:
    HIMAGELIST m_hImageList;
};
