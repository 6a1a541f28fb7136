// quillbox-card check, run in-process.
#include "cli/RunCli.h"

#include "CliRun.h"

#include "CardBuilder.h"
#include "CardFiles.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace testsupport;

using clitest::Cli;
using clitest::Result;

TEST(CheckCli, ACleanCardExitsZeroAndProblemsExitOneOneLineEach) {
    TempDir dir;
    const std::string clean = dir.File("clean.mcd");
    WriteBytes(clean, CardBuilder().Chain({0, 1}, NumberedSave(1)).File(kFormatMCD));
    Result r = Cli({"check", clean});
    EXPECT_EQ(r.code, kExitDone) << r.err;
    EXPECT_EQ(r.out, "no problems found\n");

    // Cut short, as a DexDrive file of a bad transfer is.
    const std::string cut = dir.File("cut.gme");
    Bytes bytes = CardBuilder().Chain({0, 1}, NumberedSave(1)).File(kFormatGME);
    bytes.resize(kGmeHeaderSize + cardlayout::kBlockSize * 2);
    WriteBytes(cut, bytes);
    r = Cli({"check", cut});
    EXPECT_EQ(r.code, kExitRefused);
    // Its directory is all there, its header (zeros here) says nothing.
    EXPECT_EQ(r.out,
              "the file is 114688 bytes shorter than a GME file (134976 bytes) (a save would "
              "change this)\n"
              "DexDrive header: the states of 15 positions disagree with the directory, the "
              "first at position 0 (a save would change this)\n");

    r = Cli({"check", "--json", cut});
    EXPECT_EQ(r.code, kExitRefused);
    const auto doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(doc["file"], cut);
    EXPECT_EQ(doc["format"], "gme");
    ASSERT_EQ(doc["findings"].size(), 2u);
    EXPECT_EQ(doc["findings"][0]["kind"], "file-length");
    EXPECT_EQ(doc["findings"][0]["position"], -1);
    EXPECT_EQ(doc["findings"][0]["changed_by_save"], true);
    EXPECT_EQ(doc["findings"][1]["kind"], "dexdrive-header");
    EXPECT_EQ(doc["findings"][1]["position"], 0);

    r = Cli({"check", dir.File("missing.mcd")});
    EXPECT_EQ(r.code, kExitFileError);
    EXPECT_NE(r.err.find("missing.mcd"), std::string::npos);
}

} // namespace
