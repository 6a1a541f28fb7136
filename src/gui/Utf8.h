#pragma once

#include <QString>

#include <string>

// The program's texts are UTF-8 byte strings; Qt wants QString.
inline QString Utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
