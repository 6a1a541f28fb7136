#pragma once

#include <cstdint>

// The yardstick for the card loader: a plain decoder of a full card image, written the way a
// newcomer would write it in an afternoon. It reads the file with one read() and decodes what
// the loader decodes for the save lists (product code, title, three icons through the save's
// palette) into fixed arrays, and nothing more: no container headers, no saves over several
// blocks, no checks. The benchmark times our load beside it on the same file, and checks that
// both come to the same titles and pixels before it times either.
namespace refdecode {

struct Save {
    int position;                // 0..14
    char productCode[11];        // zero-terminated
    char title[39];              // zero-terminated, at most 38 characters
    std::uint8_t palette[32];    // the save's colour table as stored
    std::uint32_t icons[3][256]; // 0x00BBGGRR, row by row, top row first
};

struct Card {
    int count; // saves found, in position order in saves[0..count)
    Save saves[15];
};

// Decodes a raw 131,072-byte card image file (no container header). Returns false when the file
// cannot be opened or read; a short file reads as if zero-padded.
bool DecodeCardFile(const char* path, Card& card);

} // namespace refdecode
