// Files that are no card, given where the tool reads a card: each is refused before anything is
// read into a card or written, with what it is; a PSP or PS Vita card is read as the card behind
// its header and never written.
#include "CliRun.h"

#include "TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using clitest::Cli;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;
using Bytes = std::vector<std::uint8_t>;

Bytes Text(const std::string& s) {
    return {s.begin(), s.end()};
}

Bytes Random128k() {
    std::mt19937 gen(20);
    Bytes b(131072);
    for (auto& x : b) {
        x = static_cast<std::uint8_t>(gen());
    }
    return b;
}

fs::path Formats() {
    return testsupport::FixturesDir().parent_path() / "formats";
}

struct NonCard {
    const char* name;
    Bytes bytes;     // empty: made in the test from a real file
    const char* why; // what follows "NAME is not a memory card: "
};

class NotACardCli : public ::testing::Test {
protected:
    TempDir dir;
    std::string other = dir.File("other.mcd");
    void SetUp() override {
        if (testsupport::FixturesDir().empty()) {
            GTEST_SKIP() << "no fixture cards beside the repository";
        }
        fs::copy_file(testsupport::FixturesDir() / "three-block-ff-free.mcd", other);
    }
};

TEST_F(NotACardCli, EveryDoorRefusesAFileThatIsNoCardAndWritesNothing) {
    Bytes bare(8192, 0x11);
    bare[0] = 'S';
    bare[1] = 'C';
    const std::vector<NonCard> cases = {
        {"notes.mcr", Text("These are my notes.\n"), "it begins with no card's header frame"},
        {"icon.mcd", Text("\x89PNG\r\n\x1a\n\0\0\0\rIHDR"), "it is a PNG image"},
        {"card.zip", Text(std::string("PK\3\4\x14\0\0\0", 8) + "card.mcr"), "it is a zip archive"},
        {"game.srm", Text("#RZIPv\1#\0\0\2\0"), "it is a RetroArch compressed save (#RZIPv)"},
        {"other-console.srm", Random128k(), "it begins with no card's header frame"},
        {"BASLUS-01485PNMOG01", bare, "it holds one save, BASLUS-01485PNMOG01, outside any card"},
        {"save.mcs", {}, "it holds one save, BISLPSP02124GRA-S02, outside any card"},
        {"ps3-single-save.psv", {}, "it holds one save, BISLPS-00700FF7-S04, outside any card"},
    };
    const std::string out = dir.File("out.ddf");
    for (const NonCard& c : cases) {
        const std::string path = dir.File(c.name);
        if (std::string(c.name) == "save.mcs") {
            ASSERT_EQ(Cli({"export", (testsupport::FixturesDir() / "full-15-saves-jp.mcr").string(),
                           "7", path})
                          .code,
                      0);
        } else if (c.bytes.empty()) {
            fs::copy_file(Formats() / c.name, path);
        } else {
            WriteBytes(path, c.bytes);
        }
        const Bytes before = ReadBytes(path);
        const Bytes otherBefore = ReadBytes(other);
        const std::vector<std::vector<std::string>> doors = {
            {"list", path},
            {"list", "--json", path},
            {"check", path},
            {"copy", path, "0", other},
            {"convert", "--to=ddf", path, out},
        };
        for (const auto& args : doors) {
            SCOPED_TRACE(std::string(c.name) + ": " + args[0] + " " + args[1]);
            const auto r = Cli(args);
            EXPECT_EQ(r.code, 3);
            // The tool names a file with no "." as "./NAME", that the writers take it as it is.
            EXPECT_NE(r.err.find(std::string(c.name) + " is not a memory card: " + c.why),
                      std::string::npos)
                << r.err;
            const bool bSingle = std::string(c.why).find("one save") != std::string::npos;
            EXPECT_EQ(r.err.find("quillbox-card import") != std::string::npos, bSingle) << r.err;
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(ReadBytes(path), before);
            EXPECT_EQ(ReadBytes(other), otherBefore);
            EXPECT_FALSE(fs::exists(out));
        }
        // Named by the user, the format stands: the file is read as what the user says.
        EXPECT_EQ(Cli({"list", "--format=mcd", path}).code, 0) << c.name;
    }
}

// Read as the card behind its header, a PSP card lists, copies and converts as that card does;
// nothing is ever written into one, and convert is named as the way to change its saves.
TEST_F(NotACardCli, APspCardReadsAsTheCardBehindItsHeaderAndIsNeverWritten) {
    const std::string vmp = dir.File("card.VMP");
    fs::copy_file(Formats() / "psp-card.VMP", vmp);
    const Bytes file = ReadBytes(vmp);
    const std::string raw = dir.File("raw.mcr");
    WriteBytes(raw, Bytes(file.begin() + 0x80, file.end()));

    const auto listed = Cli({"list", "--json", vmp});
    ASSERT_EQ(listed.code, 0) << listed.err;
    const auto saves = [](const std::string& json) {
        return nlohmann::json::parse(json).at("saves");
    };
    EXPECT_EQ(saves(listed.out), saves(Cli({"list", "--json", raw}).out));
    EXPECT_NE(listed.err.find("PSP or PS Vita card"), std::string::npos);
    EXPECT_EQ(Cli({"check", vmp}).code, 0);
    const std::string converted = dir.File("out.mcr");
    ASSERT_EQ(Cli({"convert", vmp, converted}).code, 0);
    EXPECT_EQ(saves(Cli({"list", "--json", converted}).out), saves(listed.out));
    ASSERT_EQ(Cli({"copy", vmp, "0", other}).code, 0);

    const std::string onto = dir.File("new.vmp");
    const std::string gme = dir.File("card.gme");
    ASSERT_EQ(Cli({"convert", raw, gme}).code, 0);
    const std::vector<std::vector<std::string>> writes = {
        {"delete", vmp, "0"},
        {"clear", vmp},
        {"convert", "--force", gme, vmp},
        {"convert", gme, onto},
    };
    for (const auto& args : writes) {
        SCOPED_TRACE(args[0] + " " + args.back());
        const auto r = Cli(args);
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find("writing one needs the console's signature"), std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("Convert it"), std::string::npos);
        EXPECT_EQ(ReadBytes(vmp), file);
        EXPECT_FALSE(fs::exists(onto));
    }
}

// Bytes behind a complete DexDrive image are told like a short file's missing ones.
TEST_F(NotACardCli, AFileLongerThanItsContainerIsToldAndConvertsOnlyWithForce) {
    const std::string gme = dir.File("long.gme");
    Bytes bytes = ReadBytes((Formats() / "dexdrive-header-states.gme").string());
    bytes.resize(bytes.size() + 3893, 0x5A);
    WriteBytes(gme, bytes);
    const auto listed = Cli({"list", gme});
    EXPECT_EQ(listed.code, 0);
    EXPECT_EQ(listed.err, gme +
                              " is 3,893 bytes longer than a complete DexDrive image; what follows "
                              "the card is not read, and saving the card drops it.\n");
    const std::string out = dir.File("out.mcr");
    const auto refused = Cli({"convert", gme, out});
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("use --force to convert the card alone"), std::string::npos);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(Cli({"convert", "--force", gme, out}).code, 0);
    EXPECT_EQ(ReadBytes(gme), bytes);
}

// Save blocks are named by the console's file name, which people keep at the end of their own.
TEST_F(NotACardCli, BareSaveBlocksImportByTheConsoleNameAtTheEndOfTheirFileName) {
    Bytes block(8192, 0x11);
    block[0] = 'S';
    block[1] = 'C';
    const std::string named = dir.File("tony-hawk-BASLUS-01485PNMOG01.srm");
    const std::string unnamed = dir.File("tony-hawk.srm");
    WriteBytes(named, block);
    WriteBytes(unnamed, block);
    ASSERT_EQ(Cli({"import", other, named}).code, 0);
    EXPECT_NE(Cli({"list", other}).out.find("SLUS-01485  PNMOG01"), std::string::npos);
    const auto r = Cli({"import", other, unnamed});
    EXPECT_EQ(r.code, 3);
    EXPECT_NE(r.err.find("does not name the save in the form BASLUS-01234NAME"), std::string::npos);
}

} // namespace

namespace {

// Every entry the Memory Library reader keeps is a card's, whatever bytes its product code has:
// the writer writes such files, and they must read back.
TEST(NotACardLibrary, AnEntryTheReaderKeepsMakesTheFileACardWhateverItsProductCode) {
    TempDir dir;
    Bytes entry(8448, 0);
    entry[0] = 0x51;
    const std::string code = "\xC0SLUS-0001";
    std::copy(code.begin(), code.end(), entry.begin() + 0x0C);
    entry[0x100] = 'S';
    entry[0x101] = 'C';
    const std::string path = dir.File("odd.mlb");
    WriteBytes(path, entry);
    const auto r = Cli({"list", path});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("SLUS-0001"), std::string::npos);
}

} // namespace
