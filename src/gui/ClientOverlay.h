#pragma once

#include <QImage>
#include <QRegion>
#include <QWidget>

// What the program draws straight onto a dialog's client area. Child controls paint over their
// parent, so these pixels live in a transparent image on a widget stacked above every control;
// it takes no input and no focus. A paint of the dialog erases what lies in the painted region,
// as the platform erases a window's background before the window paints.
class ClientOverlay : public QWidget {
    Q_OBJECT
public:
    explicit ClientOverlay(QWidget* parent);

    QImage& Image() { return m_image; }
    const QImage& Image() const { return m_image; }

    // Erases what lies in a painted region of the dialog, except what was drawn outside a paint
    // since the last one: that repaint is the one that shows it.
    void EraseForPaint(const QRegion& region);

    // Shows what a drawing context made outside a paint has just drawn.
    void ShowDrawn(const QRect& rect);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage m_image;
    QRegion m_fresh;
};
