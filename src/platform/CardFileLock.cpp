#include "platform/CardFileLock.h"

#include "platform/CFileException.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <thread>
#include <utility>

namespace {

enum class Attempt { Locked, Skipped, Busy, Replaced };

struct Opened {
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
};

// Opens path for its lock, for writing where that is allowed: a write lock needs it.
int OpenForLock(const std::string& path, bool& bWrite) {
    // Not blocking: a pipe opened here must not wait for a writer.
    const int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    int fd = ::open(path.c_str(), O_RDWR | flags);
    bWrite = fd >= 0;
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM || errno == ETXTBSY)) {
        fd = ::open(path.c_str(), O_RDONLY | flags);
    }
    return fd;
}

Attempt LockOne(const std::string& path, std::vector<Opened>& held) {
    bool bWrite = false;
    const int fd = OpenForLock(path, bWrite);
    if (fd < 0) {
        return Attempt::Skipped;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Attempt::Skipped;
    }
    for (const Opened& o : held) {
        if (o.device == st.st_dev && o.inode == st.st_ino) {
            ::close(fd);
            return Attempt::Skipped;
        }
    }
    struct flock lock {};
    lock.l_type = bWrite ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0; // the whole file, however it grows
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        const int err = errno;
        if (err == EAGAIN || err == EACCES) {
            ::close(fd);
            return Attempt::Busy;
        }
        // A file system without such locks: the content check still guards the write.
    }
    // The one who held it may have replaced the file by a rename meanwhile: the lock is then on
    // a file that no longer has this name.
    struct stat now {};
    if (::stat(path.c_str(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
        ::close(fd);
        return Attempt::Replaced;
    }
    held.push_back({fd, st.st_dev, st.st_ino});
    return Attempt::Locked;
}

} // namespace

CCardFileLock::CCardFileLock(const std::vector<std::string>& paths,
                             std::chrono::milliseconds wait) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + wait;
    std::minstd_rand random(static_cast<unsigned>(::getpid()));
    for (;;) {
        std::vector<Opened> held;
        const std::string* busy = nullptr;
        bool bAgain = false;
        for (const std::string& path : paths) {
            const Attempt a = LockOne(path, held);
            if (a == Attempt::Busy) {
                busy = &path;
                break;
            }
            if (a == Attempt::Replaced) {
                bAgain = true;
                break;
            }
        }
        if (busy == nullptr && !bAgain) {
            for (const Opened& o : held) {
                m_fds.push_back(o.fd);
            }
            return;
        }
        for (const Opened& o : held) {
            ::close(o.fd);
        }
        if (busy != nullptr) {
            if (Clock::now() >= deadline) {
                throw CFileException(*busy, "lock",
                                     "another program is still writing it; try again when it is "
                                     "done");
            }
            // A short wait of varying length, so that two commands that keep meeting each other
            // do not keep meeting.
            std::this_thread::sleep_for(
                std::chrono::milliseconds(1 + static_cast<int>(random() % 10)));
        }
    }
}

CCardFileLock::~CCardFileLock() {
    ReleaseAll();
}

void CCardFileLock::ReleaseAll() {
    for (const int fd : m_fds) {
        ::close(fd); // the last descriptor of the open file description releases its lock
    }
    m_fds.clear();
}
