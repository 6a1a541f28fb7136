#include "platform/CSafeFile.h"

#include "platform/CFileException.h"
#include "platform/ContentHash.h"
#include "platform/FileFault.h"
#include "platform/Folder.h"
#include "platform/SaveJournal.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <span>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// As many links as the system itself follows before it gives up with ELOOP.
constexpr int kMaxLinks = 40;

constexpr std::size_t kCopyChunk = 64 * 1024;

void CheckFault(const std::string& path, const char* operation) {
    if (filefault::Hit()) {
        throw CFileException(path, operation, EIO);
    }
}

// Follows symbolic links from path to the name of a file that is not a link, or that does not
// exist (a link may name no file); bFollowed tells whether there was a link to follow.
std::string FollowLinks(const std::string& path, bool& bFollowed) {
    std::string cur = path;
    for (int hops = 0;; ++hops) {
        bFollowed = hops > 0;
        CheckFault(path, "open");
        struct stat st {};
        if (::lstat(cur.c_str(), &st) != 0) {
            if (errno == ENOENT) {
                return cur;
            }
            throw CFileException(path, "open", errno);
        }
        if (!S_ISLNK(st.st_mode)) {
            return cur;
        }
        if (hops == kMaxLinks) {
            throw CFileException(path, "open", ELOOP);
        }
        std::vector<char> buf(static_cast<std::size_t>(st.st_size) + 256);
        const ssize_t n = ::readlink(cur.c_str(), buf.data(), buf.size());
        if (n < 0) {
            throw CFileException(path, "open", errno);
        }
        const std::string link(buf.data(), static_cast<std::size_t>(n));
        cur = link.starts_with('/') ? link : folder::Of(cur) + "/" + link;
    }
}

// Whether gid is our group or one of our supplementary groups.
bool InOurGroups(gid_t gid) {
    if (gid == ::getegid()) {
        return true;
    }
    const int count = ::getgroups(0, nullptr);
    if (count <= 0) {
        return false;
    }
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = ::getgroups(count, groups.data());
    return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
}

// Whether a file we create may be given this owner and group: the superuser may give any, others
// only themselves and a group they are in. (Where this guesses wrong, the change itself fails,
// and the save is made in place.)
bool MayGiveOwner(const struct stat& st) {
    const uid_t us = ::geteuid();
    return us == 0 || (st.st_uid == us && InOurGroups(st.st_gid));
}

// The one place that decides how an existing file gets its new contents. Renaming a new file
// over it is the safer way against a crash, but only while nothing the file has is lost by it:
// another name for the same file would keep the old contents, the replacement must be able to
// carry the owner and group, and the folder must let us create and rename.
CSafeFile::Method ChooseMethod(const struct stat& st, const std::string& folder) {
    if (st.st_nlink != 1 || !MayGiveOwner(st) || !folder::MayWrite(folder)) {
        return CSafeFile::Method::InPlace;
    }
    return CSafeFile::Method::Rename;
}

// Everything from the start of the file to its end, however long it has become.
std::vector<std::uint8_t> ReadWhole(CFile& file) {
    std::vector<std::uint8_t> bytes;
    file.Seek(0);
    for (;;) {
        const std::size_t have = bytes.size();
        bytes.resize(have + kCopyChunk);
        const std::size_t got = file.Read(std::span(bytes.data() + have, kCopyChunk));
        bytes.resize(have + got);
        if (got < kCopyChunk) {
            return bytes;
        }
    }
}

// Makes the file exactly these bytes, and waits until they are on the disk. The position must be
// at the start.
void WriteWhole(CFile& file, const std::vector<std::uint8_t>& bytes) {
    file.Write(bytes);
    file.SetLength(bytes.size());
    file.Flush();
}

} // namespace

CSafeFile::CSafeFile(const std::string& path, Start start)
    : m_strPath(path), m_bNewFileOnly(start == Start::NewFileOnly) {
    bool bThroughLink = false;
    m_strTarget = FollowLinks(path, bThroughLink);
    CheckFault(m_strPath, "open");
    struct stat st {};
    if (::stat(m_strTarget.c_str(), &st) == 0) {
        m_bExisted = true;
    } else if (errno != ENOENT) {
        throw CFileException(m_strPath, "open", errno);
    }
    if (m_bExisted && m_bNewFileOnly) {
        throw CFileException(m_strPath, "create", EEXIST);
    }
    // A link to no file would have the new file made wherever it points, perhaps in another
    // folder: a new file is made only under the name the user gave. (An existing file reached
    // through links is written as ever: that is what the links are for.)
    if (!m_bExisted && bThroughLink) {
        throw CFileException(m_strPath, "create", kLinkToMissingFile);
    }

    const std::string folder = folder::Of(m_strTarget);
    if (m_bExisted) {
        // A device or a folder must not be renamed away or overwritten; a card file is a plain
        // file.
        if (!S_ISREG(st.st_mode)) {
            throw CFileException(m_strPath, "write", "not a regular file");
        }
        // The file must be writable as it stands: an update in place needs it to be, and
        // renaming over it would otherwise replace a file that was made read-only.
        CFile probe;
        probe.Open(m_strTarget, CFile::Mode::WriteExisting, m_strPath);
        probe.Close();
        m_method = ChooseMethod(st, folder);
    }
    // Whatever way this save takes, it is a save into that folder: what saves cut short there
    // left behind goes now.
    if (folder::MayWrite(folder)) {
        folder::RemoveLeftBehind(folder);
    }

    try {
        if (m_method == Method::Rename) {
            CreateTemporary();
            if (m_bExisted &&
                !CarryOwnerAndMode(st.st_uid, st.st_gid, static_cast<unsigned>(st.st_mode))) {
                DropTemporary();
                m_method = Method::InPlace;
            }
        }
        // In memory rather than in a file beside the target: the folder may not let us create
        // one, and a file we create could not be given the target's owner, so its permissions
        // might show the contents to people the target does not. A card file is small.
        if (m_method == Method::InPlace) {
            m_file.OpenInMemory(m_strPath);
        }
        if (m_bExisted && start == Start::CopyOfFile) {
            CopyTarget();
        }
        m_file.Seek(0);
    } catch (...) {
        DropTemporary(); // m_file closes itself as the member is destroyed
        throw;
    }
}

CSafeFile::~CSafeFile() {
    if (!m_bCommitted) {
        DropTemporary();
    }
}

void CSafeFile::DropTemporary() {
    if (!m_strTemp.empty()) {
        ::unlink(m_strTemp.c_str());
        m_strTemp.clear();
    }
    // An unnamed file goes as it is closed, which m_file does when it goes or opens another.
    m_bUnnamed = false;
}

// The contents are built in a file without a name where the file system has such files: a kill
// or a crash in the middle of the save then leaves nothing behind, and the file gets a name
// only once it is complete. Elsewhere it has a name from the start, which a later save into
// the folder removes should this one not get to (RemoveLeftBehind).
void CSafeFile::CreateTemporary() {
    // Created with the usual 0666 less the umask, like any new file. Errors name the file the
    // user asked for: the temporary name means nothing to them.
    if (m_file.OpenUnnamed(folder::Of(m_strTarget), m_strPath)) {
        m_bUnnamed = true;
        return;
    }
    NameTemporary(
        [this](const std::string& name) { m_file.Open(name, CFile::Mode::CreateNew, m_strPath); });
}

// Tries the temporary names of this process in turn with make, which throws CFileException with
// EEXIST for a name that is taken, until one is free; m_strTemp is then that name.
void CSafeFile::NameTemporary(const std::function<void(const std::string&)>& make) {
    const std::string folder = folder::Of(m_strTarget);
    for (int n = 0;; ++n) {
        const std::string name = folder::TemporaryName(folder, n);
        try {
            make(name);
            m_strTemp = name;
            return;
        } catch (CFileException& e) {
            if (e.OsError() != EEXIST) {
                throw;
            }
            // Every name was taken, by files this process or another running program is
            // using: which one is worth telling, as the user may know why it is there.
            if (n + 1 == folder::kTemporaryNames) {
                CFileException taken(name, "create", EEXIST);
                taken.AddNote("each of the " + std::to_string(folder::kTemporaryNames) +
                              " names for a temporary file to save " + m_strPath + " is taken");
                throw taken;
            }
        }
    }
}

// Gives the temporary file the target's owner, group and permission bits before any of the
// target's bytes go into it. Returns false when the owner cannot be given: the file must then
// be updated in place rather than change hands.
bool CSafeFile::CarryOwnerAndMode(unsigned uid, unsigned gid, unsigned mode) {
    try {
        m_file.SetOwner(uid, gid);
    } catch (const CFileException&) {
        return false;
    }
    m_file.SetPermissions(mode & 07777);
    return true;
}

void CSafeFile::CopyTarget() {
    CFile src;
    src.Open(m_strTarget, CFile::Mode::Read, m_strPath);
    const std::uint64_t length = src.GetLength();
    std::vector<std::uint8_t> buf(kCopyChunk);
    std::uint64_t done = 0;
    while (done < length) {
        const auto want =
            static_cast<std::size_t>(std::min<std::uint64_t>(kCopyChunk, length - done));
        const std::size_t got = src.Read(std::span(buf.data(), want));
        if (got == 0) {
            break; // the file was cut short while we copied it
        }
        m_file.Write(std::span<const std::uint8_t>(buf.data(), got));
        done += got;
    }
    src.Close();
}

void CSafeFile::Commit() {
    if (m_method == Method::Rename) {
        CommitByRename();
    } else {
        CommitInPlace();
    }
}

void CSafeFile::CommitByRename() {
    m_file.Flush();
    // Neither the naming, the close nor the rename changes the length, the time or the bytes.
    std::optional<FileState> state;
    if (m_bTakeState) {
        state = m_file.GetState();
    }
    if (m_bUnnamed && !m_bExisted && LinkAsTarget()) {
        try {
            m_file.Close();
        } catch (...) {
            ::unlink(m_strTarget.c_str());
            throw;
        }
    } else {
        if (m_bUnnamed) {
            // Only a name can be renamed over the file: the complete contents get a temporary one
            // for the moment of the rename.
            NameTemporary([this](const std::string& name) { m_file.Link(name); });
            m_bUnnamed = false;
        }
        m_file.Close();
        if (m_bNewFileOnly) {
            PlaceWithoutReplacing();
        } else {
            CheckFault(m_strPath, "replace");
            if (::rename(m_strTemp.c_str(), m_strTarget.c_str()) != 0) {
                throw CFileException(m_strPath, "replace", errno);
            }
        }
        m_strTemp.clear();
    }
    m_bCommitted = true;
    m_committedState = state;
    folder::Sync(folder::Of(m_strTarget));
}

// A new file gets its name in one step, which fails should the name be taken by now: nothing
// was ever beside it under another name. Returns false where another program made a file of that
// name meanwhile and this save is to replace it.
bool CSafeFile::LinkAsTarget() {
    try {
        m_file.Link(m_strTarget);
    } catch (const CFileException& e) {
        if (e.OsError() != EEXIST || m_bNewFileOnly) {
            throw;
        }
        return false;
    }
    m_bUnnamed = false;
    return true;
}

// The file was not there when we looked, but another program may have made it since: a plain
// rename would then replace it unasked. Either way below fails when the name is taken.
void CSafeFile::PlaceWithoutReplacing() {
    CheckFault(m_strPath, "create");
    if (::renameat2(AT_FDCWD, m_strTemp.c_str(), AT_FDCWD, m_strTarget.c_str(), RENAME_NOREPLACE) ==
        0) {
        return;
    }
    // Some file systems cannot rename that way; a second name for the temporary file, which
    // never replaces either, does the same.
    if (errno != EINVAL && errno != ENOSYS) {
        throw CFileException(m_strPath, "create", errno);
    }
    if (::link(m_strTemp.c_str(), m_strTarget.c_str()) != 0) {
        throw CFileException(m_strPath, "create", errno);
    }
    ::unlink(m_strTemp.c_str());
}

// The file is written over where it is, and for the time that takes it is part new, part old: a
// power cut or a kill then would leave it so. Its old bytes are therefore first kept whole on the
// disk elsewhere (CSaveJournal), and the copy goes once the new ones are on the disk.
void CSafeFile::CommitInPlace() {
    const std::vector<std::uint8_t> fresh = ReadWhole(m_file);
    CFile target;
    target.Open(m_strTarget, CFile::Mode::ReadWrite, m_strPath);
    // Read now rather than when the copy was made: whatever the file holds at this moment is
    // what a failure has to give back.
    const std::vector<std::uint8_t> old = ReadWhole(target);
    // The file as it is open, not as the path names it now: the copy is filed under it.
    const FileState which = target.GetStateUnhashed();
    // Copies that an earlier cut left and that hold nothing the file lacks are of no more use;
    // one that holds a card the file no longer has stays for the user.
    CSaveJournal::RemoveStale(m_strTarget, which, ContentHash::Of(old));
    // The same bytes written over themselves leave the file whole at every moment.
    std::unique_ptr<CSaveJournal> journal;
    if (fresh != old) {
        try {
            journal =
                std::make_unique<CSaveJournal>(m_strTarget, which, old, ContentHash::Of(fresh));
        } catch (CFileException& e) {
            e.AddNote(m_strPath + " was not written over");
            throw;
        }
    }
    target.Seek(0); // nothing has changed yet should this fail
    try {
        WriteWhole(target, fresh);
    } catch (CFileException& e) {
        try {
            target.Seek(0);
            WriteWhole(target, old);
            e.AddNote("its old contents were put back");
        } catch (const CFileException& again) {
            if (journal) {
                journal->Keep();
                e.AddNote("its old contents could not be put back (" + again.Reason() +
                          "); they are kept in " + journal->Path());
            } else {
                e.AddNote("its old contents could not be put back (" + again.Reason() + ")");
            }
        }
        throw;
    }
    m_bCommitted = true;
    if (m_bTakeState) {
        m_committedState = target.GetState(fresh);
    }
    // The target closes with the object, unreported: the contents are on the disk by now, and
    // there is nothing left to put right. The copy of the old bytes goes with its object.
}
