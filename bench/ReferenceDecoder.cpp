/*
 * Reads a card image into one stack buffer and fills the caller's Card from it in a single pass
 * over the 15 positions. For each used position, the directory frame gives the product code and
 * the block gives the title, palette and icons. The palette is widened to 32-bit colours first,
 * because the icon loop looks up its pixels there.
 */
#include "ReferenceDecoder.h"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace refdecode {

namespace {

const int kImageSize = 131072;
const int kFrameSize = 128;
const int kBlockSize = 8192;

// One two-byte Shift-JIS title code to the character the save lists show.
unsigned char TitleChar(unsigned char first, unsigned char second) {
    if (first == 0x82) {
        if ((second >= 0x4F && second <= 0x59) || (second >= 0x60 && second <= 0x7A)) {
            return (unsigned char)(second - 0x1F);
        }
        if (second >= 0x81 && second <= 0x9B) {
            return (unsigned char)(second - 0x20);
        }
        return second;
    }
    if (first == 0x81) {
        switch (second) {
        case 0x41:
            return ',';
        case 0x43:
            return ',';
        case 0x44:
            return '.';
        case 0x46:
            return ':';
        case 0x47:
            return ';';
        case 0x48:
            return '?';
        case 0x49:
            return '!';
        case 0x60:
            return '~';
        case 0x62:
            return '|';
        case 0x66:
            return ',';
        case 0x68:
            return '"';
        case 0x69:
            return '(';
        case 0x70:
            return '}';
        case 0x81:
            return '=';
        case 0x83:
            return '<';
        case 0x84:
            return '>';
        default:
            return ' ';
        }
    }
    // Any other lead byte is ignored and the second byte stands for itself, so a zero there ends
    // the title.
    return second;
}

std::uint32_t Scale(unsigned c) {
    // The cast drops the fraction: 16 gives 131.6 and is stored as 131.
    return (std::uint32_t)(c * 8.225806451612902);
}

} // namespace

bool DecodeCardFile(const char* path, Card& card) {
    unsigned char image[kImageSize];
    int fd = open(path, O_RDONLY);
    if (fd < 0) {
        return false;
    }
    ssize_t got = read(fd, image, sizeof image);
    close(fd);
    if (got < 0) {
        return false;
    }
    // Clears what a short read left uninitialised; positions whose frame falls in this part then
    // count as empty.
    memset(image + got, 0, (size_t)(kImageSize - got));

    card.count = 0;
    for (int p = 0; p < 15; p++) {
        const unsigned char* frame = image + kFrameSize * (p + 1);
        // Frame and block 0 are skipped: position 0 has its frame at 128 and its block at 8192.
        const unsigned char* block = image + kBlockSize * (p + 1);
        if (frame[0x0C] == 0) {
            continue;
        }
        // Empty positions take no entry, so the index in saves can be lower than the position.
        Save& s = card.saves[card.count++];
        s.position = p;
        memcpy(s.productCode, frame + 0x0C, 10);
        s.productCode[10] = 0;

        // 40 codes, up to the first that gives zero; the first two characters are dropped.
        char text[41];
        int n = 0;
        while (n < 40) {
            unsigned char c = TitleChar(block[2 * n], block[2 * n + 1]);
            if (c == 0) {
                break;
            }
            text[n++] = (char)c;
        }
        // A full 40 codes leave 38 characters and the zero, exactly filling title.
        if (n > 2) {
            memcpy(s.title, text + 2, (size_t)(n - 2));
            s.title[n - 2] = 0;
        } else {
            s.title[0] = 0;
        }

        memcpy(s.palette, block + 0x60, 32);
        std::uint32_t colours[16];
        for (int i = 0; i < 16; i++) {
            // Low byte first, then five bits each for red, green and blue from the bottom up.
            unsigned v = s.palette[2 * i] | (s.palette[2 * i + 1] << 8);
            colours[i] =
                Scale(v & 31) | (Scale((v >> 5) & 31) << 8) | (Scale((v >> 10) & 31) << 16);
        }
        for (int f = 0; f < 3; f++) {
            const unsigned char* pixels = block + kFrameSize * (f + 1);
            for (int i = 0; i < 128; i++) {
                // The low nibble is the left pixel: 0x21 gives colour 1, then colour 2.
                s.icons[f][2 * i] = colours[pixels[i] & 15];
                s.icons[f][2 * i + 1] = colours[pixels[i] >> 4];
            }
        }
    }
    return true;
}

} // namespace refdecode
