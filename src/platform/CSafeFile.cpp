#include "platform/CSafeFile.h"

#include "platform/CFileException.h"
#include "platform/FileFault.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// As many links as the system itself follows before it gives up with ELOOP.
constexpr int kMaxLinks = 40;

// Names tried for the temporary file before giving up; each clash means another file of
// exactly that name already sits in the folder.
constexpr int kMaxTempAttempts = 100;

constexpr std::size_t kCopyChunk = 64 * 1024;

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

void CheckFault(const std::string& path, const char* operation) {
    if (filefault::Hit()) {
        throw CFileException(path, operation, EIO);
    }
}

// Follows symbolic links from path to the name of a file that is not a link, or that does not
// exist yet (a link may name a file still to be made).
std::string FollowLinks(const std::string& path) {
    std::string cur = path;
    for (int hops = 0;; ++hops) {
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
        cur = link.starts_with('/') ? link : FolderOf(cur) + "/" + link;
    }
}

// Makes the folder entry of a rename durable. The rename has already happened when this runs,
// so a failure here is not a failed save.
void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

CSafeFile::CSafeFile(const std::string& path) : m_strPath(path), m_strTarget(FollowLinks(path)) {
    CheckFault(m_strPath, "open");
    struct stat st {};
    if (::stat(m_strTarget.c_str(), &st) == 0) {
        m_bExisted = true;
    } else if (errno != ENOENT) {
        throw CFileException(m_strPath, "open", errno);
    }

    if (m_bExisted) {
        // A device or a folder must not be renamed away; a card file is a plain file.
        if (!S_ISREG(st.st_mode)) {
            throw CFileException(m_strPath, "write", "not a regular file");
        }
        // The file must be writable as it stands, as an update in place needs it to be;
        // renaming over it would otherwise replace a file that was made read-only.
        CFile probe;
        probe.Open(m_strTarget, CFile::Mode::WriteExisting, m_strPath);
        probe.Close();
    }

    CreateTemporary();
    try {
        if (m_bExisted) {
            m_file.SetPermissions(static_cast<unsigned>(st.st_mode & 07777));
            CopyTarget();
        }
        m_file.Seek(0);
    } catch (...) {
        ::unlink(m_strTemp.c_str()); // m_file closes itself as the member is destroyed
        throw;
    }
}

CSafeFile::~CSafeFile() {
    if (!m_bCommitted && !m_strTemp.empty()) {
        ::unlink(m_strTemp.c_str());
    }
}

void CSafeFile::CreateTemporary() {
    static std::atomic<unsigned> s_nSerial{0};
    const std::string folder = FolderOf(m_strTarget);
    for (int attempt = 0;; ++attempt) {
        const std::string name = folder + "/.quillbox-" + std::to_string(::getpid()) + "-" +
                                 std::to_string(s_nSerial++) + ".tmp";
        try {
            // Created with the usual 0666 less the umask, like any new file.
            m_file.Open(name, CFile::Mode::CreateNew, m_strPath);
            m_strTemp = name;
            return;
        } catch (const CFileException& e) {
            if (e.OsError() != EEXIST || attempt + 1 == kMaxTempAttempts) {
                throw;
            }
        }
    }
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
    m_file.Flush();
    m_file.Close();
    CheckFault(m_strPath, "replace");
    if (::rename(m_strTemp.c_str(), m_strTarget.c_str()) != 0) {
        throw CFileException(m_strPath, "replace", errno);
    }
    m_bCommitted = true;
    SyncFolder(FolderOf(m_strTarget));
}
