#pragma once

#include "platform/CFile.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

// A copy of the bytes that a save in place is about to write over, made safe on the disk before
// the first of them is. Should the power go, or the program be killed, while the file is written
// over, the file may be left part new and part old; the copy still holds the old card whole.
//
// Where it lives: beside the file when its folder lets us create files, else in the user's state
// folder ($XDG_STATE_HOME/quillbox, by default ~/.local/state/quillbox). Its name there is
// ".quillbox-<device>-<inode>-<hash>.<extension>": the file it belongs to, whatever name that
// file is opened by; the hash of the contents the save writes, so that a later look tells a save
// that completed from one cut short; and the file's own extension, so that the copy opens as the
// card it was.
//
// When it goes: as soon as the save has written the file and the disk has it, or a failure of the
// save has put the old bytes back. A copy that a cut left behind goes once it holds nothing the
// file lacks: at the next open of the file when that save completed after all, at the next save
// in place when it never began. A copy of contents that the file no longer holds anywhere stays
// until the user removes it (after copying it over the file, to have the old card back, or not);
// until then every open of the file finds it (Find) and says so.
class CSaveJournal {
public:
    // Keeps a copy of old, the contents of the file at target (links followed), whose device and
    // inode state gives, for a save that is to write contents whose hash is freshHash. Returns once
    // the copy and its name are on the disk. Throws CFileException naming the copy, or the state
    // folder where that could not be made, and then leaves no copy behind.
    CSaveJournal(const std::string& target, const FileState& state,
                 std::span<const std::uint8_t> old, std::uint64_t freshHash);
    CSaveJournal(const CSaveJournal&) = delete;
    CSaveJournal& operator=(const CSaveJournal&) = delete;
    ~CSaveJournal(); // removes the copy, unless it is to be kept

    // For a save that failed and could not put the old bytes back: the copy stays.
    void Keep() { m_bKeep = true; }

    const std::string& Path() const { return m_strPath; }

    // Removes the copies left for the file at target (links followed), whose device and inode
    // state gives, that hold nothing the file lacks: their save completed, or the file still holds
    // the copy's bytes (the save never began to write over them, or put them back). currentHash
    // is the hash of the file's whole contents. Best effort: a copy that cannot be removed stays.
    static void RemoveStale(const std::string& target, const FileState& state,
                            std::uint64_t currentHash);

    // The newest copy that a save of the file at path (links followed) left behind, whose device
    // and inode state gives, when the file does not hold what the copy holds nor what that save
    // was to write: a save cut short, whose copy holds the card as it was before. contentHash
    // gives the hash of the file's whole contents, and is asked only when there are copies. A copy
    // whose save completed after all is removed on the way.
    static std::optional<std::string> Find(const std::string& path, const FileState& state,
                                           const std::function<std::uint64_t()>& contentHash);

    // The folder that copies go to where the file's folder may not be written.
    static std::string StateFolder();

private:
    // Makes the copy in folder; false where the folder refuses to have files made in it.
    bool MakeIn(const std::string& folder, const std::string& target, const FileState& state,
                std::span<const std::uint8_t> old, std::uint64_t freshHash, bool bMayRefuse);

    std::string m_strPath;
    bool m_bKeep = false;
};
