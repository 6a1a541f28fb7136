#pragma once

#include "platform/Color.h"
#include "platform/WinTypes.h"

// A drawing context on a window's client area: single pixels, a plain stretching copy within
// the same context (pixels repeated, never smoothed), and taking back what was drawn.
class IDrawContext {
public:
    virtual ~IDrawContext() = default;
    virtual void SetPixelV(int x, int y, COLORREF color) = 0;
    virtual void StretchBlt(const CRect& dest, const CRect& src) = 0;
    // Takes away whatever was drawn in rect, so that the window and its controls show there
    // again as they paint themselves.
    virtual void EraseRect(const CRect& rect) = 0;
};
