/*
 * Runs a piece of test code with an ordinary user's rights and brings the outcome back as text.
 * RunAsOtherUser forks; the child drops its root rights, calls the action, sends any message
 * through a pipe and tells by its exit status how it went. The parent reads the pipe to its end
 * and only then waits, since a child blocked on a full pipe would never exit.
 */
#include "OtherUser.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <grp.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {

// Exit statuses of the child.
constexpr int kReturned = 0;
constexpr int kThrew = 1;
constexpr int kCannotBecome = 2;

void WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // An interrupted write is tried again; another error drops the rest of the text.
        if (n <= 0 && errno != EINTR) {
            return;
        }
        done += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
}

[[noreturn]] void RunChild(int fd, const std::function<void()>& action) {
    // Groups go first and the user last, because without root's user id the child may no longer
    // change its groups. Setting the saved ids as well leaves no way back to root.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kOtherGid, kOtherGid, kOtherGid) != 0 ||
        ::setresuid(kOtherUid, kOtherUid, kOtherUid) != 0) {
        WriteAll(fd, std::strerror(errno));
        ::_exit(kCannotBecome);
    }
    int status = kReturned;
    try {
        action();
    } catch (const std::exception& e) {
        WriteAll(fd, e.what());
        status = kThrew;
    } catch (...) {
        WriteAll(fd, "an exception that is not a std::exception");
        status = kThrew;
    }
    ::close(fd);
    // Straight out: the parent's test framework must not run its exit handlers twice.
    ::_exit(status);
}

} // namespace

bool CanActAsOtherUser() {
    return ::geteuid() == 0;
}

std::string RunAsOtherUser(const std::function<void()>& action) {
    int fds[2];
    if (::pipe(fds) != 0) {
        throw std::runtime_error("cannot make a pipe");
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        throw std::runtime_error("cannot fork");
    }
    if (pid == 0) {
        ::close(fds[0]);
        RunChild(fds[1], action);
    }
    ::close(fds[1]);
    std::string said;
    char buf[512];
    for (;;) {
        // This returns 0 once the child's write end is closed, which needs the parent's own copy
        // closed first.
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n > 0) {
            said.append(buf, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == kReturned) {
        return {};
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == kThrew) {
        return said;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotBecome) {
        return "the child could not become user " + std::to_string(kOtherUid) + ": " + said;
    }
    if (WIFSIGNALED(status)) {
        return "the child was ended by signal " + std::to_string(WTERMSIG(status));
    }
    // This is the raw wait status, so an exit code of 3 shows as 768.
    return "the child ended with status " + std::to_string(status);
}

void SetOwnerAndMode(const std::filesystem::path& path, unsigned uid, unsigned gid, unsigned mode) {
    // The mode comes second because a change of owner may clear the set-user-ID and set-group-ID
    // bits.
    if (::lchown(path.c_str(), uid, gid) != 0 || ::chmod(path.c_str(), mode) != 0) {
        throw std::runtime_error("cannot set the owner of " + path.string() + ": " +
                                 std::strerror(errno));
    }
}

} // namespace testsupport
