#include "gui/DialogUnits.h"

#include <QFontMetrics>
#include <QString>

namespace {

// a * b / c rounded half away from zero, as the platform's integer scaling does.
int MulDivRound(int a, int b, int c) {
    const long long product = static_cast<long long>(a) * b;
    const long long half = c / 2;
    const long long q = product >= 0 ? (product + half) / c : (product - half) / c;
    return static_cast<int>(q);
}

} // namespace

DialogUnits DialogUnits::FromFont(const QFont& font) {
    const QFontMetrics metrics(font);
    const int alphabet = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    const int baseX = (alphabet / 26 + 1) / 2;
    const int baseY = metrics.ascent() + metrics.descent();
    return DialogUnits(baseX > 0 ? baseX : 1, baseY > 0 ? baseY : 1);
}

QFont DialogUnits::DialogFont(const QString& family, int pointSize, int dpiY) {
    QFont font(family);
    font.setPixelSize(MulDivRound(pointSize, dpiY, 72));
    return font;
}

int DialogUnits::ToPixelsX(int du) const {
    return MulDivRound(du, m_nBaseX, 4);
}

int DialogUnits::ToPixelsY(int du) const {
    return MulDivRound(du, m_nBaseY, 8);
}

QRect DialogUnits::ToPixels(int x, int y, int cx, int cy) const {
    // Position and size are scaled each on its own, as windows are created from templates:
    // controls of the same size in units get the same size in pixels.
    return QRect(ToPixelsX(x), ToPixelsY(y), ToPixelsX(cx), ToPixelsY(cy));
}

QSize DialogUnits::ToPixels(int cx, int cy) const {
    return QSize(ToPixelsX(cx), ToPixelsY(cy));
}
