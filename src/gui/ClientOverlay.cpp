#include "gui/ClientOverlay.h"

#include <QPaintEvent>
#include <QPainter>

ClientOverlay::ClientOverlay(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    if (parent) {
        setGeometry(parent->rect());
    }
    m_image = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    m_image.fill(Qt::transparent);
}

void ClientOverlay::EraseForPaint(const QRegion& region) {
    // The overlay is see-through, so showing fresh pixels repaints the dialog beneath them too;
    // that repaint must not wipe what it is there to show.
    const QRegion erase = region.subtracted(m_fresh);
    m_fresh = QRegion();
    QPainter painter(&m_image);
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    for (const QRect& rect : erase) {
        painter.fillRect(rect, Qt::transparent);
    }
}

void ClientOverlay::ShowDrawn(const QRect& rect) {
    m_fresh += rect;
    update(rect);
}

void ClientOverlay::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // The image holds one pixel per logical pixel. On a scaled screen each of them becomes a
    // block of device pixels of its own colour: a stretched icon stays sharp.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (const QRect& rect : event->region()) {
        painter.drawImage(rect, m_image, rect);
    }
}

void ClientOverlay::resizeEvent(QResizeEvent* /*event*/) {
    if (m_image.size() == size()) {
        return;
    }
    QImage resized(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    resized.fill(Qt::transparent);
    QPainter painter(&resized);
    painter.drawImage(0, 0, m_image);
    painter.end();
    m_image = std::move(resized);
}
