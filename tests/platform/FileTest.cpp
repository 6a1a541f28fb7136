/*
 * Checks the file layer against the real file system: what its errors say, how length and position
 * move, which paths it refuses, and how it tells files and contents apart. Failures are observed
 * through CFileException, which carries the path, the operation and the system's error number. Two
 * tests provoke failures with filefault, which counts file operations from the call to Arm, so the
 * order of calls after it is part of the test and Disarm has to follow. States and hashes are
 * checked by changing one property at a time while the others are held equal.
 */
#include "platform/CFile.h"
#include "platform/CFileException.h"
#include "platform/ContentHash.h"
#include "platform/FileFault.h"

#include "ChildProcess.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;
using Bytes = std::vector<std::uint8_t>;

TEST(File, ErrorsNameThePathTheOperationAndTheReason) {
    TempDir dir;
    const std::string missing = dir.File("missing");
    const std::string present = dir.File("present");
    WriteBytes(present, {1, 2, 3});
    // The actions run later, in the loop below, and capture the paths by reference, so those
    // strings have to be declared before the table.
    const struct {
        const char* what;
        std::function<void()> action;
        std::string path, operation;
        int error;
    } cases[] = {
        {"read a missing file", [&] { CFile f(missing, CFile::Mode::Read); }, missing, "open",
         ENOENT},
        {"update a missing file", [&] { CFile f(missing, CFile::Mode::WriteExisting); }, missing,
         "open", ENOENT},
        {"create over a file", [&] { CFile f(present, CFile::Mode::CreateNew); }, present, "create",
         EEXIST},
        {"read a file open for writing",
         [&] {
             // Opening succeeds here; the error comes from the read, because the descriptor is
             // open for writing only and the system answers EBADF.
             CFile f(present, CFile::Mode::WriteExisting);
             Bytes b(3);
             f.Read(b);
         },
         present, "read", EBADF},
        {"delete a missing file", [&] { CFile::Remove(missing); }, missing, "delete", ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.action();
            ADD_FAILURE() << "no error";
        } catch (const CFileException& e) {
            EXPECT_EQ(e.Path(), c.path);
            EXPECT_EQ(e.Operation(), c.operation);
            EXPECT_EQ(e.OsError(), c.error);
            EXPECT_EQ(std::string(e.what()),
                      "Cannot " + c.operation + " " + c.path + ": " + std::strerror(c.error));
        }
    }
    // The refused calls must also leave no trace: reading or updating a missing file does not
    // create it, and CreateNew does not remove the file in its way.
    EXPECT_FALSE(CFile::Exists(missing));
    EXPECT_TRUE(CFile::Exists(present));
}

TEST(File, WriteBeyondTheEndLeavesZerosAndReadStopsAtTheEnd) {
    TempDir dir;
    const std::string path = dir.File("f");
    // Sixteen nonzero bytes, more than the 13 written later: if the open did not empty the file,
    // the gap would show nines and the length would be 16.
    WriteBytes(path, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
    {
        CFile f(path, CFile::Mode::CreateOrTruncate); // empties it
        f.Seek(10);
        f.Write(Bytes{1, 2, 3});
        EXPECT_EQ(f.GetLength(), 13u);
        EXPECT_EQ(f.GetPosition(), 13u);
        f.Close();
    }
    {
        CFile f(path, CFile::Mode::Read);
        // The buffer is larger than the file and filled with a value the file does not hold, so a
        // gap byte that was not really read as zero would show.
        Bytes buf(20, 0xAA);
        EXPECT_EQ(f.Read(buf), 13u);
        EXPECT_EQ(Bytes(buf.begin(), buf.begin() + 13),
                  (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3}));
        EXPECT_EQ(f.Read(buf), 0u); // at the end
    }
    {
        CFile f(path, CFile::Mode::WriteExisting); // keeps the content
        // Offset 11 holds the 2 of the 13 bytes, which becomes 7; cutting the length to 12 then
        // drops the 3 behind it.
        f.Seek(11);
        f.Write(Bytes{7});
        f.SetLength(12);
        f.Flush();
    }
    EXPECT_EQ(ReadBytes(path), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 7}));
    CFile::Remove(path);
    EXPECT_FALSE(CFile::Exists(path));
}

TEST(File, FaultSeamFailsOnlyTheArmedOperation) {
    TempDir dir;
    const std::string path = dir.File("f");
    WriteBytes(path, {1, 2, 3});
    CFile f(path, CFile::Mode::Read);
    // The file is opened before arming, so the open does not count: GetLength is operation 1 and
    // passes, Seek is operation 2 and fails.
    filefault::Arm(2);
    EXPECT_EQ(f.GetLength(), 3u);
    EXPECT_FALSE(filefault::Fired());
    try {
        f.Seek(1);
        ADD_FAILURE() << "no error";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.OsError(), EIO);
        EXPECT_EQ(e.Path(), path);
    }
    EXPECT_TRUE(filefault::Fired());
    Bytes b(3);
    // All 3 bytes arrive, which also shows that the failed Seek did not move the position; from
    // offset 1 only 2 would be left.
    EXPECT_EQ(f.Read(b), 3u); // once only
    filefault::Disarm();
}

TEST(File, FaultSeamCanKeepFailingAndLetsHalfAWriteThrough) {
    TempDir dir;
    const std::string path = dir.File("f");
    CFile f(path, CFile::Mode::CreateNew);
    // Two operations in a row fail, starting with the first: the write and then the change of
    // length.
    filefault::Arm(1, 2);
    EXPECT_THROW(f.Write(Bytes{1, 2, 3, 4}), CFileException);
    EXPECT_THROW(f.SetLength(0), CFileException);
    f.Flush(); // the third operation goes through
    filefault::Disarm();
    // Half of the four bytes went in before the write failed. Had SetLength taken effect, the file
    // would be empty.
    EXPECT_EQ(ReadBytes(path), (Bytes{1, 2}));
}

// A pipe, devices and a folder, opened every way a card file is: each is refused at once, a pipe
// without a program at its other end too, where a plain open would wait for one for ever.
TEST(File, OnlyRegularFilesOpenAndAPipeNeverWaits) {
    TempDir dir;
    const std::string fifo = dir.File("card.mcd");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    const std::string folder = dir.File("folder.mcd");
    std::filesystem::create_directory(folder);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {fifo, "not a regular file"},        {"/dev/null", "not a regular file"},
        {"/dev/zero", "not a regular file"}, {"/dev/urandom", "not a regular file"},
        {folder, std::strerror(EISDIR)},
    };
    // In a child, so that an open that waits fails the test instead of hanging it.
    const auto said = testsupport::RunInChildWithin(std::chrono::seconds(20), [&] {
        // The child gathers its results as text for the parent to compare, since a failed
        // expectation inside a child process would not count in the parent's test.
        std::string got;
        for (const auto& [path, reason] : cases) {
            for (const auto mode :
                 {CFile::Mode::Read, CFile::Mode::ReadWrite, CFile::Mode::CreateOrTruncate}) {
                try {
                    CFile f(path, mode);
                    got += path + ": opened\n";
                } catch (const CFileException& e) {
                    got += path + ": " + e.Reason() + "\n";
                }
            }
        }
        return got;
    });
    ASSERT_TRUE(said.has_value()) << "an open waited";
    std::string want;
    for (const auto& [path, reason] : cases) {
        // One line for each of the three modes tried above, because the reason depends on the path
        // and not on the mode. The five paths give 15 lines.
        for (int mode = 0; mode < 3; ++mode) {
            want += path + ": " + reason + "\n";
        }
    }
    EXPECT_EQ(*said, want);
}

// The state tells a changed file from an unchanged one by length, time or bytes alone, and the
// state of bytes known in memory is the state of the file that holds them.
TEST(File, StateChangesWithTheLengthTheTimeOrTheBytes) {
    TempDir dir;
    const std::string path = dir.File("f");
    // Opens the file anew each time, so the state comes from what is on disk now.
    const auto stateOf = [&] {
        CFile f(path, CFile::Mode::Read);
        return f.GetState();
    };
    // Puts the modification time back, as a program that copies times would.
    const auto setTime = [&](const FileState& s) {
        // The first entry is the access time, which UTIME_OMIT leaves alone; the second is the
        // modification time.
        const timespec times[2] = {{0, UTIME_OMIT}, {s.mtimeSec, s.mtimeNsec}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    WriteBytes(path, Bytes(40000, 0x11));
    const FileState first = stateOf();
    EXPECT_TRUE(stateOf().SameContent(first));
    EXPECT_EQ(first.size, 40000u);

    Bytes other(40000, 0x11);
    other[39999] = 0x12; // the last byte of the last, short chunk
    WriteBytes(path, other);
    // With length and time equal to the first state, only the bytes can give the change away.
    setTime(first);
    EXPECT_FALSE(stateOf().SameContent(first)) << "only a byte differs";

    WriteBytes(path, Bytes(40000, 0x11));
    // The original bytes are back, so the five seconds added here are the one difference.
    const timespec later[2] = {{0, UTIME_OMIT}, {first.mtimeSec + 5, first.mtimeNsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
    EXPECT_FALSE(stateOf().SameContent(first)) << "only the time differs";

    WriteBytes(path, Bytes(40001, 0x11));
    setTime(first);
    EXPECT_FALSE(stateOf().SameContent(first)) << "only the length differs";

    // Chunk boundaries of the hash: nothing, a byte, exactly one chunk, one byte more.
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{1}, std::size_t{16384}, std::size_t{16385}}) {
        SCOPED_TRACE(size);
        const Bytes bytes(size, 0x5A);
        WriteBytes(path, bytes);
        CFile f(path, CFile::Mode::Read);
        // One state is made from the bytes in memory, the other by reading the file; they must
        // agree on content and on which file it is.
        const std::optional<FileState> known = f.GetState(bytes);
        ASSERT_TRUE(known.has_value());
        EXPECT_TRUE(known->SameContent(f.GetState()));
        EXPECT_TRUE(known->SameFile(f.GetState()));
    }
}

// A file's bytes may be hashed as they were read, in whatever pieces: any split of the same bytes
// gives the same value, and a change of one byte anywhere, or a zero byte more, another.
TEST(ContentHash, DependsOnTheBytesAloneNotOnHowTheyArrive) {
    // A fixed seed makes a failing split or byte come up again on the next run.
    std::mt19937 random(7);
    for (const std::size_t size : {0, 1, 63, 64, 65, 200, 8192 + 3904, 131072}) {
        SCOPED_TRACE(size);
        Bytes bytes(size);
        for (auto& b : bytes) {
            b = static_cast<std::uint8_t>(random());
        }
        const std::uint64_t whole = ContentHash::Of(bytes);
        for (int split = 0; split < 20; ++split) {
            ContentHash pieces;
            for (std::size_t at = 0; at < size;) {
                // A piece has 0 to 149 bytes. An empty one leaves the position where it was, so
                // adding nothing must not change the value either.
                const std::size_t take = std::min<std::size_t>(size - at, random() % 150);
                pieces.Add(std::span(bytes).subspan(at, take));
                at += take;
            }
            EXPECT_EQ(pieces.Value(), whole);
        }
        Bytes longer = bytes;
        // Catches a hash that fills up a short end with zeros without taking the length into
        // account; for size 0 it compares no bytes with a single zero.
        longer.push_back(0);
        EXPECT_NE(ContentHash::Of(longer), whole);
        // Samples about 50 positions at most, to keep large sizes quick: 200 bytes give a step of
        // 5 and 40 positions, while sizes below 50 have every byte tried. One bit is flipped each
        // time, chosen by the position.
        for (std::size_t i = 0; i < size; i += 1 + size / 50) {
            Bytes changed = bytes;
            changed[i] ^= static_cast<std::uint8_t>(1u << (i % 8));
            EXPECT_NE(ContentHash::Of(changed), whole) << "byte " << i;
        }
    }
}

TEST(File, SameFileFollowsLinksAndNeedsBothToExist) {
    TempDir dir;
    const std::string a = dir.File("a.gme");
    const std::string b = dir.File("b.gme");
    WriteBytes(a, {1});
    WriteBytes(b, {1});
    std::filesystem::create_hard_link(a, dir.File("hard.mcd"));
    std::filesystem::create_symlink(a, dir.File("soft.mcd"));
    EXPECT_TRUE(CFile::SameFile(a, a));
    EXPECT_TRUE(CFile::SameFile(a, dir.File("hard.mcd")));
    EXPECT_TRUE(CFile::SameFile(dir.File("soft.mcd"), a));
    EXPECT_TRUE(CFile::SameFile(dir.File("./a.gme"), a));
    EXPECT_FALSE(CFile::SameFile(a, b)) << "the same bytes are not the same file";
    EXPECT_FALSE(CFile::SameFile(a, dir.File("missing.mcd")));
    // Even the same name twice is no match when nothing exists under it, so a false result does
    // not mean that the names differ.
    EXPECT_FALSE(CFile::SameFile(dir.File("missing.mcd"), dir.File("missing.mcd")));
}

TEST(File, AnAbsolutePathNamesWhatTheRelativeOneNamedFromTheCurrentFolder) {
    TempDir dir;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    // Read back from the system instead of taken from dir, because the temporary folder may itself
    // be reached through a symbolic link, and the current folder is reported with links resolved.
    const std::string here = std::filesystem::current_path().string();
    struct Case {
        std::string path;
        std::string absolute;
    };
    // Neither sub nor link is created, so the answers come from the text of the path and the
    // current folder. A trailing slash is kept, and an empty path stays empty instead of turning
    // into the current folder.
    const Case cases[] = {
        {"c.mcr", here + "/c.mcr"},
        {"./sub//c.mcr", here + "/sub/c.mcr"},
        // After a symbolic link, ".." leads elsewhere than the text says: it stays.
        {"link/../c.mcr", here + "/link/../c.mcr"},
        {"sub/", here + "/sub/"},
        {"sub/.", here + "/sub/"},
        {"/a/./b//c.mcr", "/a/b/c.mcr"},
        {"/", "/"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CFile::AbsolutePath(c.path), c.absolute) << c.path;
    }
    // The current folder belongs to the whole process, so it is put back for the tests that
    // follow.
    std::filesystem::current_path(previous);
}

} // namespace
