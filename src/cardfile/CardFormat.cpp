#include "cardfile/CardFormat.h"

#include <array>
#include <cassert>
#include <cctype>

namespace {

constexpr std::array<CardFormatInfo, kFormatCount> kFormats{{
    {kFormatMCD, "MCD", 0, "mcd", "MCD", "MCD", ".MCD", ".MCD", "Bleem Memory File (*.MCD) |*.MCD|",
     "Bleem Memory File (*.MCD) |*.MCD|"},
    {kFormatMEM, "MEM", kMemHeaderSize, "mem", "MEM", "mem", ".MEM", ".mem",
     "Virtual Game Station Memory (*.mem) |*.mem|", "Virtual Game Station Memory (*.MEM) |*.MEM|"},
    {kFormatMLB, "MLB", 0, "mlb", "MLB", "MLB", ".MLB", ".MLB",
     "Memory Library File (*.MLB) |*.MLB|", "Memory Library File (*.MLB) |*.MLB|"},
    {kFormatMC, "MC", 0, "mc", "MC", "MC", ".MC", ".MC", "Memory Card Image File (*.mc) | *.mc|",
     "Memory Card Image File (*.MC) | *.MC|"},
    {kFormatGME, "GME", kGmeHeaderSize, "gme", "GME", "GME", ".GME", ".GME",
     "DexDrive Mem Image File (*.gme) | *.gme|", "DexDrive Mem Image File (*.GME) | *.GME|"},
    {kFormatDDF, "DDF", 0, "ddf", "DDF", "DDF", ".DDF", ".DDF",
     "DataDeck Mem Image File (*.ddf) | *.ddf|", "DataDeck Mem Image File (*.DDF) | *.DDF|"},
}};

} // namespace

bool IsCardFormat(int code) {
    return code >= 0 && code < kFormatCount;
}

const CardFormatInfo& GetCardFormatInfo(CardFormat code) {
    assert(IsCardFormat(code));
    return kFormats[static_cast<std::size_t>(code)];
}

std::size_t ImageHeaderSize(CardFormat code) {
    return IsCardFormat(code) ? GetCardFormatInfo(code).headerSize : 0;
}

CardFormat CardFormatFromExtension(std::string_view ext) {
    CardFormat found = kFormatMCD;
    for (const auto& f : kFormats) {
        if (ext == f.openExtLower || ext == f.openExtUpper) {
            found = f.code;
        }
    }
    return found;
}

std::string FileExtension(std::string_view path) {
    const auto slash = path.find_last_of('/');
    const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
}

bool PathHasNoDot(std::string_view path) {
    return path.find('.') == std::string_view::npos;
}

std::string WriterTargetPath(std::string path, CardFormat format) {
    if (PathHasNoDot(path)) {
        path += '.';
        path += GetCardFormatInfo(format).writerExtension;
    }
    return path;
}

std::string FormatName(CardFormat code) {
    return GetCardFormatInfo(code).openExtLower;
}

bool ParseFormatName(std::string_view name, CardFormat& code) {
    std::string lower(name);
    for (auto& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const auto& f : kFormats) {
        if (lower == f.openExtLower) {
            code = f.code;
            return true;
        }
    }
    return false;
}
