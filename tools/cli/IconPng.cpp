#include "cli/IconPng.h"

#include "platform/WholeFile.h"

#include <png.h>

#include <cstring>
#include <stdexcept>

namespace cli {

std::vector<std::uint8_t> EncodePng(const CBitmap& picture) {
    const auto width = static_cast<std::size_t>(picture.Width());
    const auto height = static_cast<std::size_t>(picture.Height());
    std::vector<std::uint8_t> rgb;
    rgb.reserve(3 * width * height);
    for (const COLORREF c : picture.Pixels()) {
        rgb.push_back(GetRValue(c));
        rgb.push_back(GetGValue(c));
        rgb.push_back(GetBValue(c));
    }

    // libpng's simplified interface reports errors in the image record rather than by a long
    // jump, which would skip the destructors of this function.
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // The first call measures, the second writes into a buffer of that size.
    if (png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr) == 0) {
        throw std::runtime_error(std::string("Cannot encode the icon as PNG: ") + image.message);
    }
    std::vector<std::uint8_t> png(size);
    if (png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), 0, nullptr) == 0) {
        throw std::runtime_error(std::string("Cannot encode the icon as PNG: ") + image.message);
    }
    png.resize(size);
    return png;
}

void WritePng(const CBitmap& picture, const std::string& path, bool bReplace) {
    WriteWholeFile(path, EncodePng(picture), bReplace);
}

} // namespace cli
