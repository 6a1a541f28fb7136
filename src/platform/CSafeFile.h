#pragma once

#include "platform/CFile.h"

#include <functional>
#include <optional>
#include <string>

// New contents for a file, built apart from it and put in place only once they are complete.
// Until Commit the file keeps every byte it had, and nothing is left behind when this object
// goes away without a Commit.
//
// There are two ways to put the contents in place, and the constructor picks one:
//  - Rename: the contents are built in a temporary file beside the file, which gets the file's
//    owner, group and permission bits, and is renamed over it. A crash at any moment leaves
//    either the old file or the new one. The temporary file has no name until it is complete,
//    where the file system allows; elsewhere, one that a kill or a crash left behind is removed
//    by the next save into that folder.
//  - InPlace: the contents are built in memory and written over the file's own bytes, so the
//    file stays the same file: its owner, group, permission bits, every hard link to it and
//    every program holding it open see the new contents. A failure part way puts the old bytes
//    back. Before the first of them is written over, they are kept whole on the disk elsewhere
//    (CSaveJournal), so that a crash part way leaves the old card to be had back.
// Rename is taken only where it loses nothing: the file is new, or it has one name, sits in a
// folder we may write and its owner and group can be given to the replacement.
//
// A symbolic link is written through: the file it names gets the new contents and the link
// stays a link. A link that names no file is refused: a new file is made only under the name
// given, never wherever a link points.
class CSafeFile {
public:
    enum class Method { Rename, InPlace };

    // What the new contents start as: a copy of the file (for an update of some of its bytes),
    // or nothing (for contents that replace the file whole). NewFileOnly starts with nothing too,
    // for a file that must not exist: the constructor refuses one that does, and Commit refuses
    // to put the contents in place should another program make a file of that name meanwhile,
    // both with EEXIST and without touching that file.
    enum class Start { CopyOfFile, Empty, NewFileOnly };

    // Finds the file that path names (following symbolic links) and starts the new contents as
    // a byte-for-byte copy of the file when it exists and start asks for it, empty otherwise. An
    // existing file must be a regular file that may be opened for writing; a symbolic link that
    // names no file is refused with kLinkToMissingFile as the reason. Temporary files that saves
    // cut short left in the file's folder are removed.
    explicit CSafeFile(const std::string& path, Start start = Start::CopyOfFile);
    CSafeFile(const CSafeFile&) = delete;
    CSafeFile& operator=(const CSafeFile&) = delete;
    ~CSafeFile();

    // Whether the file existed.
    bool TargetExisted() const { return m_bExisted; }

    // The new contents, positioned at 0. Errors on it name the path given to the constructor.
    CFile& File() { return m_file; }

    // Puts the new contents in place and waits until they are on the disk. On failure the file
    // is as it was; where that took writing its old bytes back, the error's note says so, or
    // says that even that failed, why, and which file keeps them.
    void Commit();

    // The file's state as Commit left it, its bytes those the contents were; empty before a
    // Commit, when the system could not tell, and when it was not wanted.
    const std::optional<FileState>& CommittedState() const { return m_committedState; }

    // For a caller that will not ask for CommittedState: Commit then does not read the new
    // contents back to hash them.
    void SkipCommittedState() { m_bTakeState = false; }

    // The file that the path names once links are followed.
    const std::string& TargetPath() const { return m_strTarget; }

    Method GetMethod() const { return m_method; }

private:
    void CreateTemporary();
    void NameTemporary(const std::function<void(const std::string&)>& make);
    void DropTemporary();
    bool CarryOwnerAndMode(unsigned uid, unsigned gid, unsigned mode);
    bool LinkAsTarget();
    void CopyTarget();
    void CommitByRename();
    void PlaceWithoutReplacing();
    void CommitInPlace();

    std::string m_strPath;   // as given; used in error reports
    std::string m_strTarget; // links followed
    std::string m_strTemp;   // empty unless a temporary file beside the target holds the contents
    bool m_bUnnamed = false; // whether m_file is a temporary file that has no name yet
    bool m_bExisted = false;
    bool m_bCommitted = false;
    bool m_bNewFileOnly = false;
    bool m_bTakeState = true;
    std::optional<FileState> m_committedState;
    Method m_method = Method::Rename;
    CFile m_file;
};
