#include "platform/SaveJournal.h"

#include "platform/CFileException.h"
#include "platform/ContentHash.h"
#include "platform/Folder.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char kPrefix[] = ".quillbox-";

// Names tried for one copy: more than one only where an earlier copy for the same file and the
// same new contents is kept (see MakeIn).
constexpr int kMaxNames = 100;

std::string Hex(std::uint64_t value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i) {
        text[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
        value >>= 4;
    }
    return text;
}

// The file's extension with its dot, so that the copy is read in the file's container; ".old"
// for a file without one.
std::string ExtensionOf(const std::string& path) {
    const std::string name = path.substr(path.find_last_of('/') + 1);
    const auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? ".old" : name.substr(dot);
}

// Reads a run of decimal (or, with base 16, hexadecimal) digits at text[at], moving at past them.
bool TakeNumber(const std::string& text, std::size_t& at, int base, std::uint64_t& value) {
    const std::size_t from = at;
    value = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else {
            break;
        }
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    }
    return at > from && at - from <= (base == 16 ? 16u : 20u);
}

// A copy found in a folder.
struct Left {
    std::string path;
    std::uint64_t freshHash;
    struct timespec mtime;
};

// What the name of a copy says: .quillbox-<device>-<inode>-<hash>[-<n>].<extension>.
bool ParseName(const std::string& name, std::uint64_t& device, std::uint64_t& inode,
               std::uint64_t& hash) {
    if (!name.starts_with(kPrefix)) {
        return false;
    }
    std::size_t at = sizeof kPrefix - 1;
    std::uint64_t serial = 0;
    if (!TakeNumber(name, at, 10, device) || name[at++] != '-' ||
        !TakeNumber(name, at, 10, inode) || at >= name.size() || name[at++] != '-' ||
        !TakeNumber(name, at, 16, hash)) {
        return false;
    }
    if (at < name.size() && name[at] == '-' && !TakeNumber(name, ++at, 10, serial)) {
        return false;
    }
    return at < name.size() && name[at] == '.';
}

// The copies in folder for the file of that inode (and, where the folder is not the file's own,
// that device: a folder beside the file is on the file's disk, whatever number the system gives
// that disk today).
std::vector<Left> CopiesIn(const std::string& folder, const FileState& state, bool bSameDevice) {
    std::vector<Left> found;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) {
        return found;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::uint64_t hash = 0;
        if (!ParseName(name, device, inode, hash) || inode != state.inode ||
            (bSameDevice && device != state.device)) {
            continue;
        }
        const std::string path = folder + "/" + name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            found.push_back({path, hash, st.st_mtim});
        }
    }
    return found;
}

// Every copy for the file at target (links followed): beside it, and in the state folder.
std::vector<Left> CopiesFor(const std::string& target, const FileState& state) {
    std::vector<Left> found;
    char* real = ::realpath(target.c_str(), nullptr);
    if (real == nullptr) {
        return found;
    }
    const std::string beside = folder::Of(real);
    std::free(real);
    found = CopiesIn(beside, state, false);
    const std::string states = CSaveJournal::StateFolder();
    char* realStates = ::realpath(states.c_str(), nullptr);
    if (realStates != nullptr) {
        if (realStates != beside) {
            auto more = CopiesIn(realStates, state, true);
            found.insert(found.end(), more.begin(), more.end());
        }
        std::free(realStates);
    }
    return found;
}

// The hash of a copy's bytes; empty when it cannot be read.
std::optional<std::uint64_t> HashOfFile(const std::string& path) {
    try {
        CFile file(path, CFile::Mode::Read);
        return file.GetState().contentHash;
    } catch (const CFileException&) {
        return std::nullopt;
    }
}

// Whether the copy holds nothing that the file, whose bytes hash to current, lacks.
bool Stale(const Left& copy, std::uint64_t current) {
    return copy.freshHash == current || HashOfFile(copy.path) == current;
}

// Makes path and the folders above it that are missing, for our eyes only.
void MakeFolders(const std::string& path) {
    for (std::size_t at = 1; at != std::string::npos;) {
        at = path.find('/', at + 1);
        const std::string part = path.substr(0, at);
        struct stat st {};
        if (::stat(part.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            continue;
        }
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            throw CFileException(part, "create", errno);
        }
    }
}

bool Refuses(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

} // namespace

std::string CSaveJournal::StateFolder() {
    // As the XDG base directories have it: a relative path there counts as not set.
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') {
        return std::string(state) + "/quillbox";
    }
    const char* home = std::getenv("HOME");
    std::string strHome = home != nullptr && home[0] == '/' ? home : "";
    if (strHome.empty()) {
        if (const passwd* pw = ::getpwuid(::geteuid()); pw != nullptr && pw->pw_dir != nullptr) {
            strHome = pw->pw_dir;
        }
    }
    return strHome + "/.local/state/quillbox";
}

CSaveJournal::CSaveJournal(const std::string& target, const FileState& state,
                           std::span<const std::uint8_t> old, std::uint64_t freshHash) {
    // Beside the file it stays on the file's disk and in the user's sight; where the folder is
    // read-only to us (a card in a shared or system folder), the user's own state folder takes it.
    const std::string beside = folder::Of(target);
    if (folder::MayWrite(beside) && MakeIn(beside, target, state, old, freshHash, true)) {
        return;
    }
    const std::string states = StateFolder();
    MakeFolders(states);
    folder::RemoveLeftBehind(states);
    MakeIn(states, target, state, old, freshHash, false);
}

bool CSaveJournal::MakeIn(const std::string& where, const std::string& target,
                          const FileState& state, std::span<const std::uint8_t> old,
                          std::uint64_t freshHash, bool bMayRefuse) {
    const std::string stem = where + "/" + kPrefix + std::to_string(state.device) + "-" +
                             std::to_string(state.inode) + "-" + Hex(freshHash);
    const std::string extension = ExtensionOf(target);
    const auto nameOf = [&](int n) {
        return stem + (n == 0 ? "" : "-" + std::to_string(n)) + extension;
    };
    // The copy gets its name only once it is whole on the disk: a copy cut short part way must
    // never be taken for the old card. Until then it has no name where the file system allows,
    // else a temporary one, which a later save into the folder removes should this one not.
    CFile file;
    std::string temp;
    try {
        if (!file.OpenUnnamed(where, nameOf(0))) {
            for (int n = 0; temp.empty(); ++n) {
                try {
                    file.Open(folder::TemporaryName(where, n), CFile::Mode::CreateNew, nameOf(0));
                    temp = folder::TemporaryName(where, n);
                } catch (const CFileException& e) {
                    if (e.OsError() != EEXIST || n + 1 == folder::kTemporaryNames) {
                        throw;
                    }
                }
            }
        }
    } catch (const CFileException& e) {
        if (bMayRefuse && Refuses(e.OsError())) {
            return false;
        }
        throw;
    }
    try {
        // As readable as the file and no more: its owner's where that can be given, and the
        // file's permission bits then; else ours, for us alone.
        struct stat st {};
        unsigned mode = 0600;
        if (::stat(target.c_str(), &st) == 0) {
            try {
                file.SetOwner(st.st_uid, st.st_gid);
                mode = st.st_mode & 0666;
            } catch (const CFileException&) {
            }
        }
        file.SetPermissions(mode);
        file.Write(old);
        file.Flush();
        // A copy of the same name is one that an earlier cut left, for a save of these very
        // contents: it holds an older card, which the user has not had back yet, so it stays.
        for (int n = 0; m_strPath.empty(); ++n) {
            try {
                if (temp.empty()) {
                    file.Link(nameOf(n));
                } else if (::link(temp.c_str(), nameOf(n).c_str()) != 0) {
                    throw CFileException(nameOf(n), "create", errno);
                }
                m_strPath = nameOf(n);
            } catch (const CFileException& e) {
                if (e.OsError() != EEXIST || n + 1 == kMaxNames) {
                    throw;
                }
            }
        }
        file.Close();
    } catch (...) {
        if (!temp.empty()) {
            ::unlink(temp.c_str());
        }
        if (!m_strPath.empty()) {
            ::unlink(m_strPath.c_str());
            m_strPath.clear();
        }
        throw;
    }
    if (!temp.empty()) {
        ::unlink(temp.c_str());
    }
    folder::Sync(where);
    return true;
}

CSaveJournal::~CSaveJournal() {
    // Not waited for on the disk: should the removal be lost to a power cut, the next open finds
    // the save complete and removes the copy then.
    if (!m_bKeep && !m_strPath.empty()) {
        ::unlink(m_strPath.c_str());
    }
}

void CSaveJournal::RemoveStale(const std::string& target, const FileState& state,
                               std::uint64_t currentHash) {
    for (const Left& copy : CopiesFor(target, state)) {
        if (Stale(copy, currentHash)) {
            ::unlink(copy.path.c_str());
        }
    }
}

std::optional<std::string> CSaveJournal::Find(const std::string& path, const FileState& state,
                                              const std::function<std::uint64_t()>& contentHash) {
    const std::vector<Left> copies = CopiesFor(path, state);
    if (copies.empty()) {
        return std::nullopt;
    }
    const std::uint64_t current = contentHash();
    const Left* newest = nullptr;
    for (const Left& copy : copies) {
        if (copy.freshHash == current) {
            // The save completed; only the copy's removal was cut short. (A copy of a save in
            // progress is never removed this way: its file holds the new contents only once the
            // save is over but for that removal.)
            ::unlink(copy.path.c_str());
            continue;
        }
        // The file still holds the copy's bytes: the save never began to write over them, or is
        // about to; the copy holds nothing to offer, and it goes with the next save in place.
        if (HashOfFile(copy.path) == current) {
            continue;
        }
        if (newest == nullptr || copy.mtime.tv_sec > newest->mtime.tv_sec ||
            (copy.mtime.tv_sec == newest->mtime.tv_sec &&
             copy.mtime.tv_nsec > newest->mtime.tv_nsec)) {
            newest = &copy;
        }
    }
    if (newest == nullptr) {
        return std::nullopt;
    }
    return newest->path;
}
