#pragma once

#include "cardfile/CardFormat.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// What is wrong with a card file, judged from its bytes alone: reading a card (the loader)
// stays apart from judging it. Each finding names where it is and whether writing the card
// back would change it (the writers repair links, free blocks no save holds, rebuild the
// DexDrive header and write a whole file) or keep it as it is (check bytes, size fields).
namespace cardcheck {

enum class Kind {
    FileLength,   // shorter or longer than its container
    TooLarge,     // a Memory Library file of more entries than are read
    CheckByte,    // a frame whose XOR check byte is wrong
    BrokenChain,  // a link to a block that is not the next block of the same save
    LoopingChain, // a link back into the same save
    WrongEnd,     // a save whose last block is not marked last, or a last block with a link
    ClaimedTwice, // a block two saves link to
    Orphan,       // a middle or last block no save reaches
    SizeMismatch, // a size field that disagrees with the blocks the links reach
    GmeHeader,    // the DexDrive header's position states disagree with the directory
    StrayEntry,   // a Memory Library entry that belongs to no save
    // a save of the file in place was cut short, and another file holds the card as it was
    // (CSaveJournal); the finding's text names that file
    InterruptedSave,
};

struct Finding {
    Kind kind;
    int position; // directory position or Memory Library entry; -1 for the whole file
    std::string text;
    bool bChangedBySave;
};

// The JSON and text name of a kind ("check-byte", ...).
const char* KindName(Kind kind);

// The findings for the bytes of a file of the given container, in position order with the
// file-level ones first. fileLength is the length of the whole file, when only its first
// bytes are given; 0 means the bytes are the whole file.
std::vector<Finding> CheckBytes(std::span<const std::uint8_t> file, CardFormat format,
                                std::uint64_t fileLength = 0);

// What the user is told, of the card file at path, when an interrupted save of it left its
// previous contents in the file copy: as a sentence of its own, and as the text of a finding.
std::string InterruptedSaveNote(const std::string& path, const std::string& copy);
std::string InterruptedSaveFinding(const std::string& copy);

// Reads the file at path (CFileException on failure) and checks it as a file of that container,
// and finds the copy that an interrupted save of it left.
std::vector<Finding> CheckFile(const std::string& path, CardFormat format);

// A card file checked as the container it is read in.
struct CheckedFile {
    CardFormat format;                     // as FormatOfCardFile decides
    std::optional<CardFormat> namedFormat; // the name's, when the content overruled it
    std::vector<Finding> findings;
};

// Reads the file at path (CFileException on failure) and checks it in the container the user
// chose, or else the one it is read in: the same that the loader takes, so that check judges the
// card every other command sees. The copy an interrupted save left is found as CheckFile does.
CheckedFile CheckCardFile(const std::string& path, std::optional<CardFormat> chosen);

} // namespace cardcheck
