#pragma once

#include "platform/CBitmap.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cli {

// The picture as a PNG file's bytes: 8-bit RGB, no transparency. Throws std::runtime_error
// with libpng's reason when it cannot be encoded.
std::vector<std::uint8_t> EncodePng(const CBitmap& picture);

// Writes the picture as a PNG file at path, replacing an existing file only when bReplace, and
// then only once the new one is complete. Throws CFileException for a file that cannot be
// written (or exists, unless bReplace).
void WritePng(const CBitmap& picture, const std::string& path, bool bReplace);

} // namespace cli
