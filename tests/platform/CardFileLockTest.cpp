#include "platform/CardFileLock.h"

#include "TempDir.h"
#include "platform/CFileException.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

using namespace std::chrono_literals;
using testsupport::TempDir;
using testsupport::WriteBytes;

// Holds the lock on path in a child process until the returned pipe is closed.
struct HeldElsewhere {
    explicit HeldElsewhere(const std::string& path) {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        EXPECT_EQ(::pipe(release), 0);
        pid = ::fork();
        if (pid == 0) {
            ::close(release[1]); // else the child would keep its own pipe open
            const CCardFileLock lock({path});
            char c = 'x';
            static_cast<void>(::write(ready[1], &c, 1));
            static_cast<void>(::read(release[0], &c, 1));
            ::_exit(0);
        }
        char c;
        static_cast<void>(::read(ready[0], &c, 1));
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~HeldElsewhere() {
        ::close(release[1]);
        ::close(release[0]);
        ::waitpid(pid, nullptr, 0);
    }
    int release[2]{};
    pid_t pid = 0;
};

TEST(CardFileLock, WaitsForAnotherProcessAndNamesTheFileWhenItWaitedTooLong) {
    TempDir dir;
    const std::string card = dir.File("card.mcd");
    WriteBytes(card, {1, 2, 3});
    {
        HeldElsewhere other(card);
        try {
            CCardFileLock lock({card}, 50ms);
            ADD_FAILURE() << "locked a file another process holds";
        } catch (const CFileException& e) {
            EXPECT_EQ(e.Path(), card);
        }
    }
    // Once the other lets go, the lock is had at once; the same file under two names is one.
    std::filesystem::create_hard_link(card, dir.File("link.mcd"));
    const CCardFileLock lock({card, dir.File("link.mcd"), dir.File("missing.mcd")}, 50ms);
    EXPECT_EQ(lock.Count(), 1u);
}

TEST(CardFileLock, AllOrNoneSoThatTwoCommandsNeverWaitForEachOther) {
    TempDir dir;
    const std::string a = dir.File("a.mcd");
    const std::string b = dir.File("b.mcd");
    WriteBytes(a, {1});
    WriteBytes(b, {2});
    HeldElsewhere other(b);
    EXPECT_THROW(CCardFileLock({a, b}, 30ms), CFileException);
    // a was not kept while b was waited for.
    const CCardFileLock onlyA({a}, 30ms);
    EXPECT_EQ(onlyA.Count(), 1u);
}

} // namespace
