#include "platform/CFile.h"
#include "platform/CFileException.h"
#include "platform/FileFault.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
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
    EXPECT_FALSE(CFile::Exists(missing));
    EXPECT_TRUE(CFile::Exists(present));
}

TEST(File, WriteBeyondTheEndLeavesZerosAndReadStopsAtTheEnd) {
    TempDir dir;
    const std::string path = dir.File("f");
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
        Bytes buf(20, 0xAA);
        EXPECT_EQ(f.Read(buf), 13u);
        EXPECT_EQ(Bytes(buf.begin(), buf.begin() + 13),
                  (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3}));
        EXPECT_EQ(f.Read(buf), 0u); // at the end
    }
    {
        CFile f(path, CFile::Mode::WriteExisting); // keeps the content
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
    EXPECT_EQ(f.Read(b), 3u); // once only
    filefault::Disarm();
}

TEST(File, FaultSeamCanKeepFailingAndLetsHalfAWriteThrough) {
    TempDir dir;
    const std::string path = dir.File("f");
    CFile f(path, CFile::Mode::CreateNew);
    filefault::Arm(1, 2);
    EXPECT_THROW(f.Write(Bytes{1, 2, 3, 4}), CFileException);
    EXPECT_THROW(f.SetLength(0), CFileException);
    f.Flush(); // the third operation goes through
    filefault::Disarm();
    EXPECT_EQ(ReadBytes(path), (Bytes{1, 2}));
}

} // namespace
