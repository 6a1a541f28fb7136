#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>

namespace testsupport {

// Runs action in a forked child and returns the text it returned, or nothing when the child has
// not ended within limit, which is then killed: for a command that must come back rather than
// wait for ever, so that a test of it fails instead of hanging. An exception that escapes action
// comes back as its what().
std::optional<std::string> RunInChildWithin(std::chrono::milliseconds limit,
                                            const std::function<std::string()>& action);

// A forked child that runs an action and is ended from outside at a moment a test picks (as
// kill -9 ends a program), or ends itself (a cut armed in the fault seam): for what a save
// leaves behind when it is cut short.
class ChildProcess {
public:
    // Forks. The child runs prepare, tells the parent that it is ready, runs action and leaves
    // with _exit: status 0, or 1 when either threw.
    ChildProcess(const std::function<void()>& prepare, const std::function<void()>& action);
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess(); // kills and reaps a child that still runs

    // Returns once the child is about to run action; false when it ended before.
    bool WaitReady();

    void Kill();

    pid_t Pid() const { return m_pid; }

    // Waits for the child to end and returns its status, as waitpid gives it.
    int Wait();

private:
    pid_t m_pid = -1;
    int m_ready = -1; // the parent's end of the pipe the child says it is ready on
    bool m_bReaped = false;
    int m_status = 0;
};

// Whether a status from ChildProcess::Wait is that of a child ended by SIGKILL.
bool Killed(int status);

} // namespace testsupport
