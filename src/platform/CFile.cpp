#include "platform/CFile.h"

#include "platform/CFileException.h"
#include "platform/ContentHash.h"
#include "platform/FileFault.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint64_t kMaxOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());

int OpenFlags(CFile::Mode mode) {
    switch (mode) {
    case CFile::Mode::Read:
        return O_RDONLY;
    case CFile::Mode::CreateOrTruncate:
        return O_WRONLY | O_CREAT | O_TRUNC;
    case CFile::Mode::WriteExisting:
        return O_WRONLY;
    case CFile::Mode::CreateNew:
        return O_RDWR | O_CREAT | O_EXCL;
    case CFile::Mode::ReadWrite:
        return O_RDWR;
    }
    return O_RDONLY;
}

// The content hash is fed in reads of this size.
constexpr std::size_t kHashChunk = 16 * 1024;

void TakeStat(const struct stat& st, FileState& state) {
    state.device = static_cast<std::uint64_t>(st.st_dev);
    state.inode = static_cast<std::uint64_t>(st.st_ino);
    state.size = static_cast<std::uint64_t>(st.st_size);
    state.mtimeSec = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    state.mtimeNsec = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
}

// Reads into buffer from offset until it is full or the file ends, as one read would were the
// system never to split it. Returns the bytes read, or -1 with errno set.
ssize_t ReadFully(int fd, std::span<std::uint8_t> buffer, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t n = ::pread(fd, buffer.data() + done, buffer.size() - done,
                                  static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        if (n == 0) {
            break; // end of file
        }
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

int OpenRetrying(const std::string& path, int flags) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Opens path with the flags of mode, but never creates a file through a symbolic link: a link
// that names no file stays a link to nothing, rather than a new file appearing wherever it
// points, perhaps in another folder. An existing file is opened through links as ever. Returns
// -1 with errno set on failure, and then bLinkToNothing says whether such a link was the cause.
int OpenNotThroughLink(const std::string& path, CFile::Mode mode, bool& bLinkToNothing) {
    bLinkToNothing = false;
    const int flags = OpenFlags(mode);
    // O_EXCL never follows a link at the end of the path: it fails with EEXIST.
    if ((flags & O_CREAT) == 0 || (flags & O_EXCL) != 0) {
        return OpenRetrying(path, flags);
    }
    // An existing file first, links followed; creating only where nothing has the name. Another
    // program may make or remove the file in between, hence the second round.
    for (int round = 0; round < 2; ++round) {
        const int fd = OpenRetrying(path, flags & ~O_CREAT);
        if (fd >= 0 || errno != ENOENT) {
            return fd;
        }
        const int made = OpenRetrying(path, flags | O_EXCL);
        if (made >= 0 || errno != EEXIST) {
            return made;
        }
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
            ::stat(path.c_str(), &st) != 0) {
            bLinkToNothing = true;
            errno = ENOENT;
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

} // namespace

CFile::~CFile() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

void CFile::Fail(const char* operation, int osError) const {
    throw CFileException(m_strPath, operation, osError);
}

void CFile::CheckFault(const char* operation) const {
    if (filefault::Hit()) {
        Fail(operation, EIO);
    }
}

void CFile::RequireOpen(const char* operation) const {
    CheckFault(operation);
    if (m_fd < 0) {
        Fail(operation, EBADF);
    }
}

void CFile::Open(const std::string& path, Mode mode, const std::string& reportAs) {
    if (m_fd >= 0) {
        Close();
    }
    m_strPath = reportAs.empty() ? path : reportAs;
    m_nPos = 0;
    const bool existing =
        mode == Mode::Read || mode == Mode::WriteExisting || mode == Mode::ReadWrite;
    const char* operation = existing ? "open" : "create";
    CheckFault(operation);
    // Without O_NONBLOCK, opening a pipe waits for a program at its other end, for ever if none
    // comes; on a regular file the flag changes nothing, and it is cleared once the file is known
    // to be one.
    bool bLinkToNothing = false;
    const int fd = OpenNotThroughLink(path, mode, bLinkToNothing);
    if (fd < 0) {
        if (bLinkToNothing) {
            throw CFileException(m_strPath, operation, kLinkToMissingFile);
        }
        // What a pipe without a reader, a socket or an absent device answers to an open.
        if (errno == ENXIO) {
            throw CFileException(m_strPath, operation, "not a regular file");
        }
        Fail(operation, errno);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        Fail(operation, error);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        if (S_ISDIR(st.st_mode)) {
            Fail(operation, EISDIR);
        }
        throw CFileException(m_strPath, operation, "not a regular file");
    }
    // Of the flags a file can have changed this way, no other was asked for at the open.
    if (::fcntl(fd, F_SETFL, 0) != 0) {
        const int error = errno;
        ::close(fd);
        Fail(operation, error);
    }
    m_fd = fd;
}

void CFile::OpenInMemory(const std::string& reportAs) {
    if (m_fd >= 0) {
        Close();
    }
    m_strPath = reportAs;
    m_nPos = 0;
    CheckFault("create");
    const int fd = ::memfd_create("quillbox", MFD_CLOEXEC);
    if (fd < 0) {
        Fail("create", errno);
    }
    m_fd = fd;
}

bool CFile::OpenUnnamed(const std::string& folder, const std::string& reportAs) {
    if (m_fd >= 0) {
        Close();
    }
    m_strPath = reportAs;
    m_nPos = 0;
    CheckFault("create");
    if (filefault::NoUnnamedFiles()) {
        return false;
    }
    int fd;
    do {
        fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // What a file system or a kernel without such files answers.
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
            return false;
        }
        Fail("create", errno);
    }
    // Naming it later goes through /proc; where that is not mounted, a file with a name is made
    // from the start instead.
    if (::access(FdPath(fd).c_str(), F_OK) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void CFile::Link(const std::string& path) {
    RequireOpen("create");
    // linkat never replaces a file, nor follows a symbolic link at path: both fail with EEXIST.
    if (::linkat(AT_FDCWD, FdPath(m_fd).c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        Fail("create", errno);
    }
}

std::string CFile::FdPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

std::uint64_t CFile::GetLength() {
    RequireOpen("get the length of");
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) {
        Fail("get the length of", errno);
    }
    return static_cast<std::uint64_t>(st.st_size);
}

FileState CFile::GetStateUnhashed() {
    RequireOpen("read");
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) {
        Fail("read", errno);
    }
    FileState state;
    TakeStat(st, state);
    return state;
}

FileState CFile::GetState() {
    FileState state = GetStateUnhashed();
    std::array<std::uint8_t, kHashChunk> buf{};
    ContentHash hash;
    std::uint64_t offset = 0;
    for (;;) {
        const ssize_t n = ReadFully(m_fd, buf, offset);
        if (n < 0) {
            Fail("read", errno);
        }
        const auto have = static_cast<std::size_t>(n);
        hash.Add(std::span(buf.data(), have));
        offset += have;
        if (have < buf.size()) {
            break;
        }
    }
    state.contentHash = hash.Value();
    return state;
}

std::optional<FileState> CFile::GetState(std::span<const std::uint8_t> content) const {
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0) {
        return std::nullopt;
    }
    FileState state;
    TakeStat(st, state);
    state.contentHash = ContentHash::Of(content);
    return state;
}

void CFile::Seek(std::uint64_t offset) {
    RequireOpen("seek in");
    if (offset > kMaxOffset) {
        Fail("seek in", EINVAL);
    }
    m_nPos = offset;
}

std::size_t CFile::Read(std::span<std::uint8_t> buffer) {
    RequireOpen("read");
    const ssize_t n = ReadFully(m_fd, buffer, m_nPos);
    if (n < 0) {
        Fail("read", errno);
    }
    const auto done = static_cast<std::size_t>(n);
    m_nPos += done;
    return done;
}

std::size_t CFile::Read(std::span<const std::span<std::uint8_t>> parts) {
    RequireOpen("read");
    std::vector<iovec> vec;
    vec.reserve(parts.size());
    for (const auto& part : parts) {
        if (!part.empty()) {
            vec.push_back({part.data(), part.size()});
        }
    }
    std::size_t done = 0;
    std::size_t first = 0; // the first part not yet filled
    while (first < vec.size()) {
        const int count = static_cast<int>(std::min<std::size_t>(vec.size() - first, IOV_MAX));
        const ssize_t n =
            ::preadv(m_fd, vec.data() + first, count, static_cast<off_t>(m_nPos + done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail("read", errno);
        }
        if (n == 0) {
            break; // end of file
        }
        done += static_cast<std::size_t>(n);
        // Parts a short read filled drop out; a part it filled in part goes on behind its bytes.
        for (auto left = static_cast<std::size_t>(n); left > 0;) {
            iovec& v = vec[first];
            const std::size_t take = std::min(left, v.iov_len);
            v.iov_base = static_cast<std::uint8_t*>(v.iov_base) + take;
            v.iov_len -= take;
            left -= take;
            if (v.iov_len == 0) {
                ++first;
            }
        }
    }
    m_nPos += done;
    return done;
}

void CFile::Write(std::span<const std::uint8_t> bytes) {
    // An injected failure lets the first half of the bytes through, so that a test sees what a
    // disk that fills up in the middle of a write leaves behind; so does an injected cut, for
    // what the power going out in the middle of one leaves.
    const filefault::Outcome outcome = filefault::Next();
    const bool fault = outcome != filefault::Outcome::Proceed;
    if (m_fd < 0) {
        Fail("write", EBADF);
    }
    if (bytes.size() > kMaxOffset - m_nPos) {
        Fail("write", EFBIG);
    }
    const std::size_t count = fault ? bytes.size() / 2 : bytes.size();
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n =
            ::pwrite(m_fd, bytes.data() + done, count - done, static_cast<off_t>(m_nPos + done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail("write", errno);
        }
        done += static_cast<std::size_t>(n);
    }
    m_nPos += done;
    if (outcome == filefault::Outcome::Cut) {
        filefault::Cut();
    }
    if (fault) {
        Fail("write", EIO);
    }
}

void CFile::SetLength(std::uint64_t length) {
    RequireOpen("set the length of");
    if (length > kMaxOffset) {
        Fail("set the length of", EFBIG);
    }
    int rc;
    do {
        rc = ::ftruncate(m_fd, static_cast<off_t>(length));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        Fail("set the length of", errno);
    }
}

void CFile::SetPermissions(unsigned mode) {
    RequireOpen("set the permissions of");
    if (::fchmod(m_fd, static_cast<mode_t>(mode)) != 0) {
        Fail("set the permissions of", errno);
    }
}

void CFile::SetOwner(unsigned uid, unsigned gid) {
    struct stat st {};
    if (m_fd >= 0 && ::fstat(m_fd, &st) == 0 && st.st_uid == uid && st.st_gid == gid) {
        return;
    }
    RequireOpen("set the owner of");
    if (::fchown(m_fd, static_cast<uid_t>(uid), static_cast<gid_t>(gid)) != 0) {
        Fail("set the owner of", errno);
    }
}

void CFile::Flush() {
    RequireOpen("flush");
    if (::fsync(m_fd) != 0) {
        Fail("flush", errno);
    }
}

void CFile::Close() {
    const int fd = m_fd;
    m_fd = -1;
    if (filefault::Hit()) {
        if (fd >= 0) {
            ::close(fd);
        }
        Fail("close", EIO);
    }
    if (fd < 0) {
        return;
    }
    // The descriptor is gone whatever close reports, so it is never retried.
    if (::close(fd) != 0 && errno != EINTR) {
        Fail("close", errno);
    }
}

bool CFile::Exists(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

void CFile::Remove(const std::string& path) {
    if (filefault::Hit()) {
        throw CFileException(path, "delete", EIO);
    }
    if (::unlink(path.c_str()) != 0) {
        throw CFileException(path, "delete", errno);
    }
}

bool CFile::SameFile(const std::string& a, const std::string& b) {
    struct stat sa {};
    struct stat sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool CFile::Names(const std::string& path, const FileState& state) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 &&
           static_cast<std::uint64_t>(st.st_dev) == state.device &&
           static_cast<std::uint64_t>(st.st_ino) == state.inode;
}

std::string CFile::AbsolutePath(const std::string& path) {
    if (path.empty()) {
        return path;
    }
    std::string whole = path;
    if (path.front() != '/') {
        std::error_code ec;
        const std::filesystem::path here = std::filesystem::current_path(ec);
        if (ec) {
            return path;
        }
        whole = here.string() + "/" + path;
    }
    std::string out;
    std::string_view rest = whole;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        if (!part.empty() && part != ".") {
            out += '/';
            out += part;
        }
    }
    // "a/" and "a/." name a folder, as "a" need not: the mark stays.
    const bool bFolder = whole.ends_with('/') || whole.ends_with("/.");
    return out.empty() || bFolder ? out + "/" : out;
}
