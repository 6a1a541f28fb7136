#include "platform/Folder.h"

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace folder {

namespace {

// Temporary files are named .quillbox-<process id>-<n>.tmp, n from 0: the process id tells a
// later save whether the file's maker still runs.
constexpr char kTempPrefix[] = ".quillbox-";
constexpr char kTempSuffix[] = ".tmp";

// The process id in the name of a temporary file of ours, or 0 for any other name.
pid_t MakerOf(const std::string& name) {
    constexpr std::size_t kPrefixLength = sizeof kTempPrefix - 1;
    constexpr std::size_t kSuffixLength = sizeof kTempSuffix - 1;
    if (name.size() <= kPrefixLength + kSuffixLength || !name.starts_with(kTempPrefix) ||
        !name.ends_with(kTempSuffix)) {
        return 0;
    }
    const std::string middle =
        name.substr(kPrefixLength, name.size() - kPrefixLength - kSuffixLength);
    const auto dash = middle.find('-');
    // Both numbers plain decimal, the id short enough for a pid_t.
    if (dash == std::string::npos || dash == 0 || dash > 9 || dash + 1 == middle.size() ||
        middle.size() - dash - 1 > 9) {
        return 0;
    }
    for (std::size_t i = 0; i < middle.size(); ++i) {
        if (i != dash && (middle[i] < '0' || middle[i] > '9')) {
            return 0;
        }
    }
    return static_cast<pid_t>(std::stol(middle.substr(0, dash)));
}

// What the system says of the process a temporary file names as its maker.
struct Maker {
    bool bRuns = true;           // false: it ended (a zombie has too)
    std::optional<double> start; // when it started, in seconds since the epoch, if known
};

Maker LookAtMaker(pid_t pid) {
    Maker maker;
    if (::kill(pid, 0) != 0 && errno == ESRCH) {
        maker.bRuns = false;
        return maker;
    }
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return maker;
    }
    // The command name in parentheses may hold spaces and parentheses; the fields after the
    // last ')' are plain: the state is the 3rd field of the line, the start time (in clock ticks
    // since boot) the 22nd.
    const auto close = line.rfind(')');
    if (close == std::string::npos) {
        return maker;
    }
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    fields >> field;
    if (field == "Z" || field == "X") {
        maker.bRuns = false;
        return maker;
    }
    for (int n = 4; n < 22; ++n) {
        fields >> field;
    }
    unsigned long long ticks = 0;
    if (!(fields >> ticks)) {
        return maker;
    }
    std::ifstream all("/proc/stat");
    for (std::string key; all >> key;) {
        if (key == "btime") {
            long long boot = 0;
            if (all >> boot) {
                maker.start =
                    static_cast<double>(boot) +
                    static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
            }
            break;
        }
        std::getline(all, field);
    }
    return maker;
}

// Whether a temporary file of ours, last written at mtime by the process pid, was left behind:
// its maker was killed, or the machine went down, before it could remove the file.
bool LeftBehind(pid_t pid, const struct timespec& mtime) {
    const Maker maker = LookAtMaker(pid);
    if (!maker.bRuns) {
        return true;
    }
    // A process of that id runs (or is another user's, which we may not signal): the file is
    // still its own unless the process started after the file was last written, when the id was
    // given anew after the maker ended. The boot time the system gives is in whole seconds, and
    // may have moved since, hence the margin.
    constexpr double kMargin = 2.0;
    return maker.start &&
           static_cast<double>(mtime.tv_sec) + static_cast<double>(mtime.tv_nsec) / 1e9 <
               *maker.start - kMargin;
}

} // namespace

std::string Of(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool MayWrite(const std::string& path) {
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

void Sync(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

std::string TemporaryName(const std::string& path, int n) {
    return path + "/" + kTempPrefix + std::to_string(::getpid()) + "-" + std::to_string(n) +
           kTempSuffix;
}

void RemoveLeftBehind(const std::string& path) {
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), ::closedir);
    if (!dir) {
        return;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        const pid_t pid = MakerOf(entry->d_name);
        if (pid <= 0) {
            continue;
        }
        struct stat st {};
        if (::fstatat(::dirfd(dir.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode) && LeftBehind(pid, st.st_mtim)) {
            ::unlinkat(::dirfd(dir.get()), entry->d_name, 0);
        }
    }
}

} // namespace folder
