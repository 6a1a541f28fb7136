#pragma once

#include "platform/IDrawContext.h"

#include <QPointer>
#include <QRect>

class ClientOverlay;

// A drawing context on a dialog's client area. Outside a paint of the dialog, what it drew is
// shown once the context goes away; during a paint it is shown by that paint.
class QtDrawContext : public IDrawContext {
public:
    QtDrawContext(ClientOverlay* pOverlay, bool bInPaint);
    ~QtDrawContext() override;
    QtDrawContext(const QtDrawContext&) = delete;
    QtDrawContext& operator=(const QtDrawContext&) = delete;

    void SetPixelV(int x, int y, COLORREF color) override;
    // Copies src onto dest, each destination pixel taking the source pixel it falls on.
    void StretchBlt(const CRect& dest, const CRect& src) override;
    void EraseRect(const CRect& rect) override;

private:
    QPointer<ClientOverlay> m_pOverlay;
    bool m_bInPaint;
    QRect m_dirty;
};
