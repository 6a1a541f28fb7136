/*
 * Runs test actions in forked children and reports how they ended. RunInChildWithin collects the
 * child's text through a pipe under a time limit and reaps the child before it returns.
 * ChildProcess uses its pipe just for a one-byte ready signal, sent between prepare and action,
 * and leaves the moment of killing to the caller. In both, the parent closes its copy of the write
 * end after the fork, since otherwise it would never see end of file when the child is gone.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <exception>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {

void WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        // A pipe may take less than asked, so the loop goes on from what was written. Errors other
        // than an interrupted call drop the rest silently.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

} // namespace

std::optional<std::string> RunInChildWithin(std::chrono::milliseconds limit,
                                            const std::function<std::string()>& action) {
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
        std::string said;
        try {
            said = action();
        } catch (const std::exception& e) {
            said = e.what();
        }
        WriteAll(fds[1], said);
        ::close(fds[1]);
        // Straight out: the parent's test framework must not run its exit handlers twice.
        ::_exit(0);
    }
    ::close(fds[1]);

    // The end time is fixed once, so interrupted polls and text arriving in pieces do not stretch
    // the limit.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string said;
    bool ended = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Less than one millisecond left is cut to 0 and counts as expired. This also keeps a
        // negative timeout, which means wait for ever, away from poll.
        if (left.count() <= 0) {
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            break;
        }
        char buf[4096];
        // Reading while the child runs matters: a text larger than the pipe's buffer would
        // otherwise block the child in write until the limit.
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n > 0) {
            said.append(buf, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            ended = true; // the child closed its end: it is done
            break;
        }
    }
    ::close(fds[0]);
    if (!ended) {
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    // Reaps the child on both paths, so none is left as a zombie. A child that ran out of time has
    // been sent SIGKILL by now, so this wait is short.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!ended) {
        return std::nullopt;
    }
    return said;
}

ChildProcess::ChildProcess(const std::function<void()>& prepare,
                           const std::function<void()>& action) {
    int fds[2];
    if (::pipe(fds) != 0) {
        throw std::runtime_error("cannot make a pipe");
    }
    m_pid = ::fork();
    if (m_pid < 0) {
        throw std::runtime_error("cannot fork");
    }
    if (m_pid == 0) {
        ::close(fds[0]);
        int status = 0;
        try {
            if (prepare) {
                prepare();
            }
            // Sent after prepare has returned. If prepare throws, no byte is written and the exit
            // closes the pipe, which WaitReady reports as false.
            WriteAll(fds[1], "r");
            ::close(fds[1]);
            action();
        } catch (...) {
            status = 1;
        }
        // Straight out: the parent's test framework must not run its exit handlers twice.
        ::_exit(status);
    }
    ::close(fds[1]);
    m_ready = fds[0];
}

ChildProcess::~ChildProcess() {
    if (m_ready >= 0) {
        ::close(m_ready);
    }
    if (!m_bReaped) {
        Kill();
        Wait();
    }
}

bool ChildProcess::WaitReady() {
    char c = 0;
    ssize_t n;
    do {
        n = ::read(m_ready, &c, 1);
    } while (n < 0 && errno == EINTR);
    // End of file reads 0 bytes and gives false. The one byte is used up by the first successful
    // call, so a later call gives false too.
    return n == 1;
}

void ChildProcess::Kill() {
    // Once reaped, the process id may belong to another process, so no signal is sent. On a child
    // that has ended but is not reaped the signal changes nothing, and Wait still gives the
    // child's own status.
    if (!m_bReaped) {
        ::kill(m_pid, SIGKILL);
    }
}

int ChildProcess::Wait() {
    // A child can be reaped once; later calls return the stored status.
    if (!m_bReaped) {
        while (::waitpid(m_pid, &m_status, 0) < 0 && errno == EINTR) {
        }
        m_bReaped = true;
    }
    return m_status;
}

bool Killed(int status) {
    // The signal number has a meaning only for a child ended by a signal, so that is tested first.
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

} // namespace testsupport
