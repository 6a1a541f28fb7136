#pragma once

#include "platform/Color.h"
#include "platform/WinTypes.h"

// A drawing context on a window's client area: single pixels, and a plain stretching copy
// within the same context (pixels repeated, never smoothed).
class IDrawContext {
public:
    virtual ~IDrawContext() = default;
    virtual void SetPixelV(int x, int y, COLORREF color) = 0;
    virtual void StretchBlt(const CRect& dest, const CRect& src) = 0;
};
