/*
 * Keeps a bitmap's pixels in m_small up to kSmallPixels and in m_large above that. The public
 * constructor has the Unfilled one set up the storage, then blackens the pixels.
 */
#include "platform/CBitmap.h"

#include <algorithm>
#include <cassert>

CBitmap::CBitmap(int width, int height) : CBitmap(width, height, Unfilled{}) {
    std::ranges::fill(MutablePixels(), COLORREF{0});
}

CBitmap::CBitmap(int width, int height, Unfilled) : m_nWidth(width), m_nHeight(height) {
    assert(width > 0 && height > 0);
    // What lies outside the pixels is zero, so that copying a bitmap never reads anything left
    // unset there.
    if (Count() > kSmallPixels) {
        m_large.resize(Count());
        m_small.fill(0);
    } else {
        // Clears only the tail; the first Count() entries are left for the caller to write.
        std::fill(m_small.begin() + static_cast<std::ptrdiff_t>(Count()), m_small.end(),
                  COLORREF{0});
    }
}

bool CBitmap::operator==(const CBitmap& other) const {
    return m_nWidth == other.m_nWidth && m_nHeight == other.m_nHeight &&
           std::ranges::equal(Pixels(), other.Pixels());
}

// Rows follow one another: at width 32, (5, 2) is 2 * 32 + 5 = 69.
std::size_t CBitmap::Index(int x, int y) const {
    assert(x >= 0 && x < m_nWidth && y >= 0 && y < m_nHeight);
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(m_nWidth) +
           static_cast<std::size_t>(x);
}
