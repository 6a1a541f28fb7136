#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

// Dialog units measured on a dialog's font: a horizontal unit is a quarter of the font's
// average character width, a vertical unit an eighth of its height. Templates laid out in
// these units keep their proportions whatever font size or screen resolution is in use.
class DialogUnits {
public:
    DialogUnits(int baseX, int baseY) : m_nBaseX(baseX), m_nBaseY(baseY) {}

    // Measures the font the way the desktop platform always has: the average width is half of
    // (the advance of "A".."Z" "a".."z" / 26, plus one), the height is ascent plus descent.
    static DialogUnits FromFont(const QFont& font);

    // The pixel font of a template's point size at a resolution, rounded to whole pixels.
    static QFont DialogFont(const QString& family, int pointSize, int dpiY);

    int BaseX() const { return m_nBaseX; }
    int BaseY() const { return m_nBaseY; }

    int ToPixelsX(int du) const;
    int ToPixelsY(int du) const;
    QRect ToPixels(int x, int y, int cx, int cy) const;
    QSize ToPixels(int cx, int cy) const;

private:
    int m_nBaseX;
    int m_nBaseY;
};
