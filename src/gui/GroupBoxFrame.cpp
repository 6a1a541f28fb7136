#include "gui/GroupBoxFrame.h"

#include <QPainter>
#include <QStyle>
#include <qdrawutil.h>

GroupBoxFrame::GroupBoxFrame(const QString& title, QWidget* parent) : QGroupBox(title, parent) {}

void GroupBoxFrame::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QFontMetrics metrics(font());
    const int lineY = metrics.height() / 2;

    QRect titleRect;
    if (!title().isEmpty()) {
        const int indent = metrics.averageCharWidth();
        const int gap = metrics.averageCharWidth() / 3;
        titleRect =
            QRect(indent, 0, metrics.horizontalAdvance(title()) + 2 * gap, metrics.height());
        // The line stops either side of the title: what lies behind it shows through.
        painter.setClipRegion(QRegion(rect()).subtracted(titleRect));
    }
    // An etched line, drawn here: the styles' group box frames make room for a title above.
    qDrawShadeRect(&painter, rect().adjusted(0, lineY, 0, 0), palette(), true, 1, 0);

    if (!titleRect.isNull()) {
        painter.setClipping(false);
        style()->drawItemText(&painter, titleRect, Qt::AlignCenter | Qt::TextShowMnemonic,
                              palette(), isEnabled(), title(), QPalette::WindowText);
    }
}
