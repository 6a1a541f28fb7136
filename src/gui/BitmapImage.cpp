/*
 * Copies a bitmap pixel by pixel into a 32-bit QImage, repacking each colour because COLORREF
 * keeps red in its low byte and QRgb keeps blue there.
 */
#include "gui/BitmapImage.h"

QImage BitmapImage::ToQImage(const CBitmap& bitmap) {
    QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
    for (int y = 0; y < bitmap.Height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < bitmap.Width(); ++x) {
            const COLORREF color = bitmap.GetPixel(x, y);
            line[x] = qRgb(GetRValue(color), GetGValue(color), GetBValue(color));
        }
    }
    return image;
}
