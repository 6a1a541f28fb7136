// copy, move and import onto a Memory Library file of a save it would drop at its next write:
// refused, saying why, with both files as they were.
#include "CliRun.h"

#include "CardBuilder.h"
#include "TempDir.h"
#include "cli/RunCli.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using clitest::Cli;
using testing::HasSubstr;
using namespace testsupport;

// what labels the case in a failure message, and reason is the part of the error text that must
// tell this cause from the others.
struct Unkept {
    const char* what;
    SaveSpec save;
    const char* reason;
};

const Unkept kUnkept[] = {
    {"a first block of state 0x01", {.saveId = "S1", .title = "ODD", .state = 0x01}, "0x01"},
    {"a blank product code", {.productCode = "    ", .saveId = "S2", .title = "NOCODE"}, "blank"},
    {"a save deleted on the console",
     {.saveId = "S3", .title = "GONE", .state = 0xA1},
     "deleted on the console"},
};

TEST(LibraryKeepsCli, CopyMoveAndImportRefuseASaveTheLibraryWouldDrop) {
    for (const Unkept& u : kUnkept) {
        for (const char* command : {"copy", "move", "import"}) {
            SCOPED_TRACE(std::string(u.what) + ": " + command);
            TempDir dir;
            const std::string image = dir.File("image.mcd");
            WriteBytes(image, CardBuilder().Save(0, u.save).File(kFormatMCD));
            const std::string lib = dir.File("lib.mlb");
            // The library already holds one save, so a refused command has something to lose if it
            // rewrites the file.
            WriteBytes(lib, MlbFile({{.saveId = "KEEP", .title = "KEPT"}}));
            const std::string mcs = dir.File("save.mcs");
            // The export must succeed even for these saves, since import needs the file. It runs
            // before the snapshots below are taken.
            ASSERT_EQ(Cli({"export", image, "0", mcs}).code, kExitDone);
            const Bytes imageBefore = ReadBytes(image);
            const Bytes libBefore = ReadBytes(lib);

            const auto r = std::string(command) == "import" ? Cli({"import", lib, mcs})
                                                            : Cli({command, image, "0", lib});
            EXPECT_EQ(r.code, kExitRefused);
            EXPECT_THAT(r.err, HasSubstr(u.reason));
            EXPECT_EQ(r.out, "");
            // For move this also shows that the save was not deleted from its source after the
            // library refused it. Comparing inside EXPECT_TRUE keeps a failure from printing both
            // files byte by byte.
            EXPECT_TRUE(ReadBytes(image) == imageBefore);
            EXPECT_TRUE(ReadBytes(lib) == libBefore);
        }
    }
}

} // namespace
