#include "cli/IconPng.h"

#include "platform/WholeFile.h"

#include <png.h>

#include <dlfcn.h>

#include <cassert>
#include <cstring>
#include <stdexcept>

namespace cli {

namespace {

using WriteToMemory = decltype(&png_image_write_to_memory);

// libpng is loaded the first time an icon is written, not at every start: scripts run the tool
// once per card, most often to convert or list, and mapping libpng with zlib and the maths
// library beside it would cost each of those runs more than its work. The package depends on
// the library by name.
WriteToMemory LoadWriteToMemory() {
    static const WriteToMemory write = [] {
        void* library = ::dlopen("libpng16.so.16", RTLD_NOW | RTLD_LOCAL);
        return library
                   ? reinterpret_cast<WriteToMemory>(::dlsym(library, "png_image_write_to_memory"))
                   : nullptr;
    }();
    if (write == nullptr) {
        throw std::runtime_error("Cannot encode the icon as PNG: libpng16.so.16 cannot be loaded");
    }
    return write;
}

} // namespace

std::vector<std::uint8_t> EncodePng(const CBitmap& picture, std::span<const std::uint8_t> alpha) {
    const auto width = static_cast<std::size_t>(picture.Width());
    const auto height = static_cast<std::size_t>(picture.Height());
    const auto pixels = picture.Pixels();
    assert(alpha.size() == pixels.size());
    std::vector<std::uint8_t> rgba;
    rgba.reserve(4 * width * height);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        rgba.push_back(GetRValue(pixels[i]));
        rgba.push_back(GetGValue(pixels[i]));
        rgba.push_back(GetBValue(pixels[i]));
        rgba.push_back(alpha[i]);
    }

    // libpng's simplified interface reports errors in the image record rather than by a long
    // jump, which would skip the destructors of this function.
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    const WriteToMemory writeToMemory = LoadWriteToMemory();
    png_alloc_size_t size = 0;
    // The first call measures, the second writes into a buffer of that size.
    if (writeToMemory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr) == 0) {
        throw std::runtime_error(std::string("Cannot encode the icon as PNG: ") + image.message);
    }
    std::vector<std::uint8_t> png(size);
    if (writeToMemory(&image, png.data(), &size, 0, rgba.data(), 0, nullptr) == 0) {
        throw std::runtime_error(std::string("Cannot encode the icon as PNG: ") + image.message);
    }
    png.resize(size);
    return png;
}

void WritePng(const CBitmap& picture, std::span<const std::uint8_t> alpha, const std::string& path,
              bool bReplace) {
    WriteWholeFile(path, EncodePng(picture, alpha), bReplace);
}

} // namespace cli
