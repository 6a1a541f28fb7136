#include "platform/CFileException.h"
#include "platform/CSafeFile.h"
#include "platform/ContentHash.h"
#include "platform/FileFault.h"
#include "platform/SaveJournal.h"

#include "ChildProcess.h"
#include "OtherUser.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// How CSafeFile puts new contents in place: which way it takes for which file, what each way
// keeps of the file, and what a failure leaves.
namespace {

using namespace testsupport;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Method = CSafeFile::Method;

constexpr unsigned kRoot = 0;

// Disarms the fault countdown however a test ends.
struct FaultGuard {
    ~FaultGuard() { filefault::Disarm(); }
};

Bytes Pattern(std::size_t size, std::uint8_t seed) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
    }
    return bytes;
}

const Bytes kOld = Pattern(300, 1);
const Bytes kNew = Pattern(500, 2);

const char* NameOf(Method m) {
    return m == Method::Rename ? "by rename" : "in place";
}

// Makes contents the whole of path. Throws when the save would not be made the expected way.
void Save(const std::string& path, const Bytes& contents, Method expected) {
    CSafeFile out(path);
    if (out.GetMethod() != expected) {
        throw std::runtime_error(std::string("would save ") + NameOf(out.GetMethod()));
    }
    out.File().Write(contents);
    out.File().SetLength(contents.size());
    out.Commit();
}

struct stat Stat(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        throw std::runtime_error("cannot stat " + path.string());
    }
    return st;
}

// A file kept open, as an emulator beside us keeps the card it plays from.
class Holder {
public:
    explicit Holder(const std::string& path) : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    ~Holder() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }

    // What the file it holds contains now.
    Bytes Read() const {
        Bytes bytes(4096);
        const ssize_t n = ::pread(m_fd, bytes.data(), bytes.size(), 0);
        bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return bytes;
    }

private:
    int m_fd;
};

// A folder under a fresh temporary folder that the other user can reach.
struct CardFolder {
    CardFolder() {
        fs::permissions(dir.Path(), fs::perms(0755));
        fs::create_directory(folder);
    }
    TempDir dir;
    fs::path folder = dir.Path() / "cards";
    std::string card = (folder / "card").string();
    std::string second = (folder / "second").string(); // a hard link, where a case makes one
};

TEST(SafeFile, TargetChangesOnlyOnCommit) {
    TempDir dir;
    const std::string path = dir.File("card");
    WriteBytes(path, {1, 2, 3, 4});
    {
        CSafeFile out(path);
        EXPECT_TRUE(out.TargetExisted());
        EXPECT_EQ(out.GetMethod(), Method::Rename);
        out.File().Seek(6);
        out.File().Write(Bytes{8});
        EXPECT_EQ(ReadBytes(path), (Bytes{1, 2, 3, 4}));
        EXPECT_EQ(dir.List(), std::vector<std::string>{"card"}); // the contents have no name yet
    }
    EXPECT_EQ(ReadBytes(path), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(dir.List(), std::vector<std::string>{"card"});

    CSafeFile out(path);
    out.File().Seek(6);
    out.File().Write(Bytes{8});
    out.Commit();
    EXPECT_EQ(ReadBytes(path), (Bytes{1, 2, 3, 4, 0, 0, 8}));
    EXPECT_EQ(dir.List(), std::vector<std::string>{"card"});

    // The same in place: the contents wait in memory, with nothing beside the file.
    std::filesystem::create_hard_link(path, dir.File("second"));
    {
        CSafeFile again(path);
        EXPECT_EQ(again.GetMethod(), Method::InPlace);
        again.File().Write(Bytes{5});
        EXPECT_EQ(dir.List(), (std::vector<std::string>{"card", "second"}));
    }
    EXPECT_EQ(ReadBytes(path), (Bytes{1, 2, 3, 4, 0, 0, 8}));
}

TEST(SafeFile, OnlyARegularFileIsReplaced) {
    TempDir dir;
    std::filesystem::create_directory(dir.Path() / "folder");
    EXPECT_THROW(CSafeFile(dir.File("folder")), CFileException);
    EXPECT_THROW(CSafeFile(dir.File("no-such-folder/card")), CFileException);
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "folder"));
    EXPECT_EQ(dir.List(), std::vector<std::string>{"folder"});
}

TEST(SafeFileMethod, RenameOnlyWhereTheFileLosesNothingByIt) {
    if (!CanActAsOtherUser()) {
        GTEST_SKIP() << "only the superuser can make files of another user";
    }
    const unsigned other = kOtherUid;
    const unsigned otherGroup = kOtherGid;
    const struct {
        const char* what;
        bool asOther; // saved by the other user rather than by the superuser
        unsigned folderUid, folderMode;
        unsigned fileUid, fileGid, fileMode;
        bool hardLink;
        Method method;
    } cases[] = {
        {"our own card", false, kRoot, 0755, kRoot, kRoot, 0644, false, Method::Rename},
        {"an ordinary user's own card", true, other, 0755, other, otherGroup, 0600, false,
         Method::Rename},
        // The set-group-ID bit shows that the owner is given before the permission bits.
        {"another user's card, saved by the superuser", false, kRoot, 0755, other, otherGroup,
         02750, false, Method::Rename},
        {"a card with a second name", false, kRoot, 0755, kRoot, kRoot, 0644, true,
         Method::InPlace},
        {"a card in a folder we may not write", true, other, 0555, other, otherGroup, 0644, false,
         Method::InPlace},
        {"another user's card that we may write", true, other, 0755, kRoot, kRoot, 0666, false,
         Method::InPlace},
        {"our card in a group we are not in", true, other, 0755, other, kRoot, 0666, false,
         Method::InPlace},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CardFolder f;
        // Where the copy of the old bytes goes when the card's folder is not ours to write.
        const fs::path states = f.dir.Path() / "state";
        fs::create_directory(states);
        SetOwnerAndMode(states, other, otherGroup, 0700);
        WriteBytes(f.card, kOld);
        if (c.hardLink) {
            fs::create_hard_link(f.card, f.second);
        }
        SetOwnerAndMode(f.card, c.fileUid, c.fileGid, c.fileMode);
        SetOwnerAndMode(f.folder, c.folderUid, c.folderUid == kRoot ? kRoot : otherGroup,
                        c.folderMode);
        const struct stat before = Stat(f.card);
        const auto listing = ListFolder(f.folder);
        const Holder holder(f.card);

        const auto save = [&] {
            ::setenv("XDG_STATE_HOME", states.c_str(), 1);
            Save(f.card, kNew, c.method);
        };
        if (c.asOther) {
            EXPECT_EQ(RunAsOtherUser(save), "");
        } else {
            EXPECT_NO_THROW(save());
        }

        const struct stat after = Stat(f.card);
        EXPECT_EQ(ReadBytes(f.card), kNew);
        EXPECT_EQ(after.st_uid, c.fileUid);
        EXPECT_EQ(after.st_gid, c.fileGid);
        EXPECT_EQ(after.st_mode & 07777, c.fileMode);
        // In place the file stays the same file, so a program holding it open reads the new
        // contents; a renamed replacement is a new file, and the holder keeps the old one.
        EXPECT_EQ(after.st_ino == before.st_ino, c.method == Method::InPlace);
        EXPECT_EQ(holder.Read(), c.method == Method::InPlace ? kNew : kOld);
        if (c.hardLink) {
            EXPECT_EQ(ReadBytes(f.second), kNew);
        }
        EXPECT_EQ(ListFolder(f.folder), listing);
        if (fs::exists(states / "quillbox")) {
            EXPECT_TRUE(ListFolder(states / "quillbox").empty());
        }
    }
}

TEST(SafeFileMethod, NewFileInAFolderWeMayNotWriteNamesTheFile) {
    if (!CanActAsOtherUser()) {
        GTEST_SKIP() << "the test acts as another user";
    }
    CardFolder f; // the superuser's, open to others for reading only
    EXPECT_EQ(RunAsOtherUser([&] { Save(f.card, kNew, Method::Rename); }),
              "Cannot create " + f.card + ": " + std::strerror(EACCES));
    EXPECT_TRUE(ListFolder(f.folder).empty());
}

TEST(SafeFileMethod, OwnerThatCannotBeGivenMeansInPlace) {
    if (!CanActAsOtherUser()) {
        GTEST_SKIP() << "only the superuser can make files of another user";
    }
    FaultGuard guard;
    CardFolder f;
    WriteBytes(f.card, kOld);
    SetOwnerAndMode(f.card, kOtherUid, kOtherGid, 0640);
    const ino_t inode = Stat(f.card).st_ino;
    const std::vector<std::string> listing{"card"};

    // Fail each step of starting the save in turn: the one failure that does not end the save
    // is the change of owner, and that save goes on in place.
    bool fellBack = false;
    for (int k = 1; !fellBack && k < 100; ++k) {
        SCOPED_TRACE("failing operation " + std::to_string(k));
        filefault::Arm(k);
        try {
            CSafeFile out(f.card);
            const bool fired = filefault::Fired();
            filefault::Disarm();
            ASSERT_TRUE(fired) << "the save started without reaching the change of owner";
            EXPECT_EQ(out.GetMethod(), Method::InPlace);
            EXPECT_EQ(ListFolder(f.folder), listing); // the temporary file went
            out.File().Write(kNew);
            out.Commit();
            fellBack = true;
        } catch (const CFileException& e) {
            filefault::Disarm();
            EXPECT_EQ(e.OsError(), EIO);
            EXPECT_EQ(ReadBytes(f.card), kOld);
            EXPECT_EQ(ListFolder(f.folder), listing);
        }
    }
    ASSERT_TRUE(fellBack);
    const struct stat after = Stat(f.card);
    EXPECT_EQ(ReadBytes(f.card), kNew);
    EXPECT_EQ(after.st_ino, inode);
    EXPECT_EQ(after.st_uid, kOtherUid);
    EXPECT_EQ(after.st_gid, kOtherGid);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
}

bool ChangesTheTarget(const CFileException& e) {
    return e.Operation() == "write" || e.Operation() == "set the length of" ||
           e.Operation() == "flush";
}

TEST(SafeFileInPlace, FailureAtAnyStepLeavesTheFileAsItWas) {
    FaultGuard guard;
    // Longer and shorter contents: the put-back has to undo both a grown and a cut file.
    for (const Bytes& fresh : {kNew, Pattern(100, 3)}) {
        SCOPED_TRACE(fresh.size());
        CardFolder f;
        WriteBytes(f.card, kOld);
        fs::create_hard_link(f.card, f.second); // so that the save goes in place
        const ino_t inode = Stat(f.card).st_ino;
        const auto listing = ListFolder(f.folder);

        int putBack = 0;
        int copyFailures = 0;
        int k = 1;
        for (;; ++k) {
            SCOPED_TRACE("failing operation " + std::to_string(k));
            filefault::Arm(k);
            bool committing = false;
            try {
                CSafeFile out(f.card);
                ASSERT_EQ(out.GetMethod(), Method::InPlace);
                out.File().Write(fresh);
                out.File().SetLength(fresh.size());
                committing = true;
                out.Commit();
            } catch (const CFileException& e) {
                EXPECT_TRUE(filefault::Fired());
                filefault::Disarm();
                // The copy of the old bytes is made before the card is touched.
                if (e.Path() != f.card) {
                    ++copyFailures;
                    EXPECT_EQ(std::string(e.what()), "Cannot " + e.Operation() + " " + e.Path() +
                                                         ": " + std::strerror(EIO) + "; " + f.card +
                                                         " was not written over");
                } else {
                    const bool changed = committing && ChangesTheTarget(e);
                    putBack += changed ? 1 : 0;
                    EXPECT_EQ(std::string(e.what()),
                              "Cannot " + e.Operation() + " " + f.card + ": " + std::strerror(EIO) +
                                  (changed ? "; its old contents were put back" : ""));
                }
                EXPECT_EQ(ReadBytes(f.card), kOld);
                EXPECT_EQ(Stat(f.card).st_ino, inode);
                EXPECT_EQ(ListFolder(f.folder), listing);
                continue;
            }
            const bool fired = filefault::Fired();
            filefault::Disarm();
            EXPECT_FALSE(fired) << "a failure went unreported";
            break;
        }
        EXPECT_GT(k, 10);
        EXPECT_EQ(putBack, 3);      // the write, the length and the flush of the file itself
        EXPECT_GE(copyFailures, 4); // its creation, permissions, write and flush
        EXPECT_EQ(ReadBytes(f.card), fresh);
        EXPECT_EQ(ReadBytes(f.second), fresh);
        EXPECT_EQ(Stat(f.card).st_ino, inode);
    }
}

TEST(SafeFileInPlace, FailedPutBackSaysSo) {
    FaultGuard guard;
    CardFolder f;
    WriteBytes(f.card, kOld);
    fs::create_hard_link(f.card, f.second);

    // The disk breaks for good from the k-th operation of the commit on; the first k that
    // reaches the file's own bytes leaves a file that could not be mended.
    for (int k = 1; k < 100; ++k) {
        SCOPED_TRACE("failing from operation " + std::to_string(k));
        CSafeFile out(f.card);
        out.File().Write(kNew);
        filefault::Arm(k, 1000);
        try {
            out.Commit();
            ADD_FAILURE() << "the commit got through a broken disk";
            return;
        } catch (const CFileException& e) {
            filefault::Disarm();
            if (e.Path() != f.card || !ChangesTheTarget(e)) {
                EXPECT_EQ(e.Note(), e.Path() == f.card ? "" : f.card + " was not written over");
                EXPECT_EQ(ReadBytes(f.card), kOld);
                EXPECT_EQ(ListFolder(f.folder), (std::vector<std::string>{"card", "second"}));
                continue;
            }
            // The copy of the old bytes stays, and the card that a later open finds torn offers
            // it.
            const auto copy =
                CSaveJournal::Find(f.card, CFile(f.card, CFile::Mode::Read).GetState(),
                                   [&] { return ContentHash::Of(ReadBytes(f.card)); });
            ASSERT_TRUE(copy.has_value());
            EXPECT_EQ(ReadBytes(*copy), kOld);
            EXPECT_EQ(std::string(e.what()), "Cannot write " + f.card + ": " + std::strerror(EIO) +
                                                 "; its old contents could not be put back (" +
                                                 std::strerror(EIO) + "); they are kept in " +
                                                 *copy);
            return;
        }
    }
    ADD_FAILURE() << "no commit reached the file";
}

// A file that must be new: one that is there already, or that another program makes while the
// contents are built, is never replaced, and nothing of ours is left beside it.
TEST(SafeFileNewOnly, NeverReplacesAFileThereBeforeOrMadeMeanwhile) {
    CardFolder f;
    WriteBytes(f.card, kOld);
    try {
        CSafeFile out(f.card, CSafeFile::Start::NewFileOnly);
        ADD_FAILURE() << "an existing file was taken";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.OsError(), EEXIST);
        EXPECT_EQ(e.Path(), f.card);
    }
    EXPECT_EQ(ReadBytes(f.card), kOld);

    fs::remove(f.card);
    {
        CSafeFile out(f.card, CSafeFile::Start::NewFileOnly);
        out.File().Write(kNew);
        WriteBytes(f.card, kOld); // another program, just now
        try {
            out.Commit();
            ADD_FAILURE() << "the other program's file was replaced";
        } catch (const CFileException& e) {
            EXPECT_EQ(e.OsError(), EEXIST);
        }
    }
    EXPECT_EQ(ReadBytes(f.card), kOld);
    EXPECT_EQ(ListFolder(f.folder), std::vector<std::string>{"card"});

    fs::remove(f.card);
    {
        CSafeFile out(f.card, CSafeFile::Start::NewFileOnly);
        out.File().Write(kNew);
        out.Commit();
        ASSERT_TRUE(out.CommittedState().has_value());
        CFile written(f.card, CFile::Mode::Read);
        EXPECT_TRUE(out.CommittedState()->SameContent(written.GetState()));
    }
    EXPECT_EQ(ReadBytes(f.card), kNew);
    EXPECT_EQ(ListFolder(f.folder), std::vector<std::string>{"card"});
}

// Restores an environment variable however a test ends.
class EnvGuard {
public:
    EnvGuard(const char* name, const std::string& value) : m_name(name) {
        if (const char* was = std::getenv(name)) {
            m_was = was;
        }
        ::setenv(name, value.c_str(), 1);
    }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;
    ~EnvGuard() {
        if (m_was) {
            ::setenv(m_name, m_was->c_str(), 1);
        } else {
            ::unsetenv(m_name);
        }
    }

private:
    const char* m_name;
    std::optional<std::string> m_was;
};

// Our temporary files in a folder.
std::vector<std::string> Temporaries(const fs::path& folder) {
    std::vector<std::string> found;
    for (const std::string& name : ListFolder(folder)) {
        if (name.starts_with(".quillbox-")) {
            found.push_back(name);
        }
    }
    return found;
}

const auto kKill = [] { ::raise(SIGKILL); };

// A save killed at each of its steps in turn, as kill -9 or a crash would end it: the card is
// the old or the new one, and whatever the save left beside it is gone after the next save into
// the folder. Both where the file system makes files without a name and where it does not.
TEST(SafeFileLeftovers, SaveKilledAtAnyStepLeavesNothingTheNextSaveKeeps) {
    for (const bool bUnnamed : {true, false}) {
        SCOPED_TRACE(bUnnamed ? "unnamed temporary file" : "named temporary file");
        CardFolder f;
        int k = 1;
        int left = 0; // kills after which a temporary file was beside the card
        for (;; ++k) {
            SCOPED_TRACE("killed at operation " + std::to_string(k));
            ASSERT_LT(k, 200) << "the save never got through";
            WriteBytes(f.card, kOld);
            ChildProcess child({}, [&] {
                filefault::SetNoUnnamedFiles(!bUnnamed);
                filefault::ArmCut(k, kKill);
                Save(f.card, kNew, Method::Rename);
            });
            const int status = child.Wait();
            const Bytes now = ReadBytes(f.card);
            EXPECT_TRUE(now == kOld || now == kNew);
            if (!Killed(status)) {
                EXPECT_EQ(status, 0);
                EXPECT_EQ(now, kNew);
                break;
            }
            left += Temporaries(f.folder).empty() ? 0 : 1;
            Save(f.card, kOld, Method::Rename);
            EXPECT_EQ(ListFolder(f.folder), std::vector<std::string>{"card"});
        }
        EXPECT_GT(k, 8);
        if (bUnnamed) {
            EXPECT_LE(left, 3); // from the naming to the rename
        } else {
            EXPECT_GT(left, 5);
        }
    }
}

// What the next save removes: temporary files of ours whose maker no longer runs, or started
// after the file was last written (its id was given anew); nothing else.
TEST(SafeFileLeftovers, OnlyFilesOfProcessesThatEndedGo) {
    TempDir dir;
    const std::string card = dir.File("card");
    WriteBytes(card, kOld);
    ChildProcess ended({}, [] {});
    ended.Wait();
    const auto name = [](long pid, int n) {
        return ".quillbox-" + std::to_string(pid) + "-" + std::to_string(n) + ".tmp";
    };
    const auto dayAgo = fs::file_time_type::clock::now() - std::chrono::hours(24);
    const struct {
        std::string name;
        bool bOld; // last written a day ago, before this process started
        bool bLink;
        bool bRemoved;
    } cases[] = {
        {name(ended.Pid(), 0), false, false, true},
        {name(::getpid(), 0), false, false, false},
        {name(::getpid(), 1), true, false, true},
        {name(1, 0), false, false, false}, // init runs, and started before the file
        {name(ended.Pid(), 1), false, true, false},
        {".quillbox-" + std::to_string(ended.Pid()) + "-x.tmp", false, false, false},
        {".quillbox-" + std::to_string(ended.Pid()) + "-2.tmp~", false, false, false},
        {"quillbox-" + std::to_string(ended.Pid()) + "-3.tmp", false, false, false},
    };
    for (const auto& c : cases) {
        if (c.bLink) {
            fs::create_symlink("card", dir.Path() / c.name);
        } else {
            WriteBytes(dir.File(c.name), kOld);
        }
        if (c.bOld) {
            fs::last_write_time(dir.Path() / c.name, dayAgo);
        }
    }
    Save(card, kNew, Method::Rename);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fs::exists(fs::symlink_status(dir.Path() / c.name)), !c.bRemoved);
    }
}

TEST(SafeFileLeftovers, EveryNameTakenNamesTheFileThatCouldNotBeMade) {
    FaultGuard guard;
    for (const bool bUnnamed : {true, false}) {
        SCOPED_TRACE(bUnnamed ? "unnamed temporary file" : "named temporary file");
        filefault::SetNoUnnamedFiles(!bUnnamed);
        TempDir dir;
        const std::string card = dir.File("card");
        WriteBytes(card, kOld);
        // Files of a process that runs: ours, as it happens.
        for (int n = 0; n < 100; ++n) {
            WriteBytes(dir.File(".quillbox-" + std::to_string(::getpid()) + "-" +
                                std::to_string(n) + ".tmp"),
                       kOld);
        }
        const std::string last = dir.File(".quillbox-" + std::to_string(::getpid()) + "-99.tmp");
        try {
            Save(card, kNew, Method::Rename);
            ADD_FAILURE() << "saved";
        } catch (const CFileException& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Cannot create " + last + ": " + std::strerror(EEXIST) +
                          "; each of the 100 names for a temporary file to save " + card +
                          " is taken");
        }
        EXPECT_EQ(ReadBytes(card), kOld);
        EXPECT_EQ(dir.List().size(), 101u);
    }
    filefault::SetNoUnnamedFiles(false);
}

// A new file is made only under the name given, never wherever a symbolic link that names no
// file points; an existing file reached through links is written as ever.
TEST(SafeFileLinks, ANewFileIsNeverMadeThroughALink) {
    TempDir dir;
    fs::create_directory(dir.Path() / "elsewhere");
    fs::create_symlink("elsewhere/missing", dir.Path() / "relative");
    fs::create_symlink(dir.Path() / "elsewhere" / "missing", dir.Path() / "absolute");
    fs::create_symlink("relative", dir.Path() / "chain");
    const auto listing = dir.List();
    for (const char* link : {"relative", "absolute", "chain"}) {
        SCOPED_TRACE(link);
        const std::string path = dir.File(link);
        for (const auto start : {CSafeFile::Start::CopyOfFile, CSafeFile::Start::Empty,
                                 CSafeFile::Start::NewFileOnly}) {
            try {
                CSafeFile out(path, start);
                ADD_FAILURE() << "a file is to be made through the link";
            } catch (const CFileException& e) {
                EXPECT_EQ(std::string(e.what()),
                          "Cannot create " + path + ": " + kLinkToMissingFile);
            }
        }
        try {
            CFile out(path, CFile::Mode::CreateOrTruncate);
            ADD_FAILURE() << "a file was made through the link";
        } catch (const CFileException& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot create " + path + ": " + kLinkToMissingFile);
        }
        EXPECT_THROW(CFile(path, CFile::Mode::CreateNew), CFileException);
        EXPECT_TRUE(ListFolder(dir.Path() / "elsewhere").empty());
        EXPECT_EQ(dir.List(), listing);
    }

    // Once the file is there, the links lead to it.
    WriteBytes(dir.File("elsewhere/missing"), kOld);
    Save(dir.File("chain"), kNew, Method::Rename);
    EXPECT_EQ(ReadBytes(dir.File("elsewhere/missing")), kNew);
    CFile(dir.File("absolute"), CFile::Mode::CreateOrTruncate).Write(Bytes{7});
    EXPECT_EQ(ReadBytes(dir.File("elsewhere/missing")), Bytes{7});
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "chain"));
    EXPECT_EQ(dir.List(), listing);
}

// The copy an interrupted save in place left of the file's old bytes, as a later open looks for
// it; nothing when the file is whole, old or new.
std::optional<std::string> CopyLeftFor(const std::string& path) {
    return CSaveJournal::Find(path, CFile(path, CFile::Mode::Read).GetState(),
                              [&] { return ContentHash::Of(ReadBytes(path)); });
}

// A save in place cut off at each of its steps in turn, as by a power cut: the card is the new
// one, or the old one, or torn with a copy of the old one on the disk that a later look finds.
// The copy sits beside the card where its folder is ours to write, else in the state folder.
TEST(SafeFileInPlace, CutAtAnyStepLeavesTheOldCardToBeHad) {
    struct Case {
        const char* what;
        bool bAsOther; // saved by the other user, from a folder it may not write
        Bytes fresh;
    };
    std::vector<Case> cases = {{"beside the card, longer", false, kNew},
                               {"beside the card, shorter", false, Pattern(100, 3)}};
    if (CanActAsOtherUser()) {
        cases.push_back({"in the state folder", true, kNew});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CardFolder f;
        const fs::path states = f.dir.Path() / "state";
        fs::create_directory(states);
        const EnvGuard env("XDG_STATE_HOME", states.string());
        WriteBytes(f.card, kOld);
        if (c.bAsOther) {
            SetOwnerAndMode(states, kOtherUid, kOtherGid, 0700);
            SetOwnerAndMode(f.card, kOtherUid, kOtherGid, 0644);
            SetOwnerAndMode(f.folder, kOtherUid, kOtherGid, 0555);
        } else {
            fs::create_hard_link(f.card, f.second);
        }
        const auto listing = ListFolder(f.folder);
        // Runs action in a child process of the user the case saves as; true when it was cut
        // off.
        const auto inChild = [&](const std::function<void()>& action) {
            if (c.bAsOther) {
                const std::string said = RunAsOtherUser(action);
                EXPECT_TRUE(said.empty() || said == "the child was ended by signal 9") << said;
                return !said.empty();
            }
            ChildProcess child({}, action);
            const int status = child.Wait();
            EXPECT_TRUE(status == 0 || Killed(status)) << status;
            return Killed(status);
        };

        int torn = 0;
        int k = 1;
        for (;; ++k) {
            SCOPED_TRACE("cut at operation " + std::to_string(k));
            ASSERT_LT(k, 200) << "the save never got through";
            const bool bCut = inChild([&] {
                filefault::ArmCut(k, kKill);
                Save(f.card, c.fresh, Method::InPlace);
            });
            const Bytes now = ReadBytes(f.card);
            const auto copy = CopyLeftFor(f.card);
            if (now == kOld || now == c.fresh) {
                EXPECT_FALSE(copy.has_value()) << *copy;
            } else {
                ++torn;
                ASSERT_TRUE(copy.has_value());
                EXPECT_EQ(fs::path(*copy).parent_path(),
                          c.bAsOther ? states / "quillbox" : fs::path(f.folder));
                EXPECT_EQ(ReadBytes(*copy), kOld);
                fs::remove(*copy);
            }
            if (!bCut) {
                EXPECT_EQ(now, c.fresh);
                break;
            }
            // Back to the old card for the next round: a copy whose save never began, or
            // completed, goes with the next save in place.
            WriteBytes(f.card, kOld);
            EXPECT_FALSE(inChild([&] { Save(f.card, kOld, Method::InPlace); }));
            EXPECT_EQ(ListFolder(f.folder), listing);
            if (fs::exists(states / "quillbox")) {
                EXPECT_TRUE(ListFolder(states / "quillbox").empty());
            }
        }
        EXPECT_GT(k, 10);
        EXPECT_GE(torn, 1);
    }
}

} // namespace
