#pragma once

#include "platform/CBitmap.h"

#include <QImage>

// Turns the program's bitmaps into images Qt can draw.
class BitmapImage {
public:
    static QImage ToQImage(const CBitmap& bitmap);
};
