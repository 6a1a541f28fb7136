/*
 * Draws into the image of a ClientOverlay, clipping to its bounds, and gathers the touched area in
 * m_dirty. The destructor passes that area to ShowDrawn, so drawing calls by themselves only
 * change the image.
 */
#include "gui/QtDrawContext.h"

#include "gui/ClientOverlay.h"

#include <QImage>
#include <QPainter>

QtDrawContext::QtDrawContext(ClientOverlay* pOverlay, bool bInPaint)
    : m_pOverlay(pOverlay), m_bInPaint(bInPaint) {}

QtDrawContext::~QtDrawContext() {
    // The QPointer becomes null if the overlay is destroyed first, so a context may outlive it.
    if (m_pOverlay && !m_bInPaint && !m_dirty.isEmpty()) {
        m_pOverlay->ShowDrawn(m_dirty);
    }
}

void QtDrawContext::SetPixelV(int x, int y, COLORREF color) {
    if (!m_pOverlay) {
        return;
    }
    QImage& image = m_pOverlay->Image();
    if (!image.rect().contains(x, y)) {
        return;
    }
    // COLORREF keeps red in its low byte and QRgb keeps blue there, so the channels are taken
    // apart and rebuilt. qRgb also makes the pixel opaque.
    image.setPixel(x, y, qRgb(GetRValue(color), GetGValue(color), GetBValue(color)));
    m_dirty |= QRect(x, y, 1, 1);
}

void QtDrawContext::StretchBlt(const CRect& dest, const CRect& src) {
    if (!m_pOverlay || dest.Width() <= 0 || dest.Height() <= 0 || src.Width() <= 0 ||
        src.Height() <= 0) {
        return;
    }
    QImage& image = m_pOverlay->Image();
    // Read the whole source first: source and destination may overlap.
    const QImage source = image.copy(src.left, src.top, src.Width(), src.Height());
    const QRect bounds = image.rect();
    for (int dy = 0; dy < dest.Height(); ++dy) {
        const int y = dest.top + dy;
        if (y < bounds.top() || y > bounds.bottom()) {
            continue;
        }
        // Integer division picks the source row: stretching 16 rows to 32, dy = 5 reads row 5 * 16
        // / 32 = 2. The result stays below the source height because dy stays below the
        // destination's.
        const int sy = dy * src.Height() / dest.Height();
        for (int dx = 0; dx < dest.Width(); ++dx) {
            const int x = dest.left + dx;
            if (x < bounds.left() || x > bounds.right()) {
                continue;
            }
            const int sx = dx * src.Width() / dest.Width();
            image.setPixel(x, y, source.pixel(sx, sy));
        }
    }
    m_dirty |= QRect(dest.left, dest.top, dest.Width(), dest.Height()) & bounds;
}

void QtDrawContext::EraseRect(const CRect& rect) {
    if (!m_pOverlay || rect.Width() <= 0 || rect.Height() <= 0) {
        return;
    }
    QImage& image = m_pOverlay->Image();
    const QRect area = QRect(rect.left, rect.top, rect.Width(), rect.Height()) & image.rect();
    if (area.isEmpty()) {
        return;
    }
    QPainter painter(&image);
    // Clear mode resets the pixels to transparent. With the default mode, painting a transparent
    // colour over them would change nothing.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.fillRect(area, Qt::transparent);
    painter.end();
    m_dirty |= area;
}
