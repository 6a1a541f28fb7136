#pragma once

#include "platform/CBitmap.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace cli {

// The picture as a PNG file's bytes: 8-bit RGBA, alpha giving each pixel's opacity (one byte
// per pixel, in the picture's order). Throws std::runtime_error with libpng's reason when it
// cannot be encoded.
std::vector<std::uint8_t> EncodePng(const CBitmap& picture, std::span<const std::uint8_t> alpha);

// Writes the picture as a PNG file at path, replacing an existing file only when bReplace, and
// then only once the new one is complete. Throws CFileException for a file that cannot be
// written (or exists, unless bReplace).
void WritePng(const CBitmap& picture, std::span<const std::uint8_t> alpha, const std::string& path,
              bool bReplace);

} // namespace cli
