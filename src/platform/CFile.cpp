#include "platform/CFile.h"

#include "platform/CFileException.h"
#include "platform/FileFault.h"

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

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
        return O_WRONLY | O_CREAT | O_EXCL;
    case CFile::Mode::ReadWrite:
        return O_RDWR;
    }
    return O_RDONLY;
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
    int fd;
    do {
        fd = ::open(path.c_str(), OpenFlags(mode) | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        Fail(operation, errno);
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

std::uint64_t CFile::GetLength() {
    RequireOpen("get the length of");
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) {
        Fail("get the length of", errno);
    }
    return static_cast<std::uint64_t>(st.st_size);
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
    std::size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t n = ::pread(m_fd, buffer.data() + done, buffer.size() - done,
                                  static_cast<off_t>(m_nPos + done));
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
    }
    m_nPos += done;
    return done;
}

void CFile::Write(std::span<const std::uint8_t> bytes) {
    // An injected failure lets the first half of the bytes through, so that a test sees what a
    // disk that fills up in the middle of a write leaves behind.
    const bool fault = filefault::Hit();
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
