#include "platform/CBitmap.h"

#include <cassert>

CBitmap::CBitmap(int width, int height)
    : m_nWidth(width), m_nHeight(height),
      m_pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0) {
    assert(width > 0 && height > 0);
}

std::size_t CBitmap::Index(int x, int y) const {
    assert(x >= 0 && x < m_nWidth && y >= 0 && y < m_nHeight);
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(m_nWidth) +
           static_cast<std::size_t>(x);
}
