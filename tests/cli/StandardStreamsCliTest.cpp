// "-" as a card operand: standard input for list, check and convert's source, standard output
// for convert's DST and the FILE of export and icon, refused everywhere else.
#include "cli/RunCli.h"

#include "CliRun.h"

#include "CardBuilder.h"
#include "CardFiles.h"
#include "TempDir.h"
#include "cardfile/CardFormat.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using clitest::Cli;
using clitest::Result;
using testsupport::Bytes;
using testsupport::ReadBytes;
using testsupport::SaveSpec;
using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

std::string AsText(const Bytes& bytes) {
    return {bytes.begin(), bytes.end()};
}

// Two saves, the second deleted on the console.
Bytes TwoSaves(CardFormat format) {
    return testsupport::NewCardFile(
        format, {SaveSpec{.productCode = "SLUS-00001", .title = "ONE"},
                 SaveSpec{.productCode = "SLUS-00002", .title = "TWO", .state = 0xA1}});
}

class StandardStreamsCli : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const Bytes& bytes) {
        const std::string path = m_dir.File(name);
        testsupport::WriteBytes(path, bytes);
        return path;
    }
    std::string Path(const std::string& name) const { return m_dir.File(name); }

    testsupport::TempDir m_dir;
};

// A card on standard input is read as the same card in a file: in the format --format names,
// else the one its content is, else mcd, for there is no name to go by, and so without a note
// that its content overruled its name.
TEST_F(StandardStreamsCli, ACardOnStandardInputIsTheCardOfTheFile) {
    for (const CardFormat f : kAllCardFormats) {
        SCOPED_TRACE(FormatName(f));
        const Bytes bytes = TwoSaves(f);
        const std::string path = Write("card." + FormatName(f), bytes);
        // The containers without a header are the same bytes as mcd; a Memory Library file has
        // no signature to know it by.
        const bool bHeader = f == kFormatMEM || f == kFormatGME;
        const CardFormat readAs = f == kFormatMLB ? f : bHeader ? f : kFormatMCD;
        std::vector<std::string> asked;
        if (f == kFormatMLB) {
            asked = {"--format", "mlb"};
        }
        const auto args = [&](std::vector<std::string> words, const std::string& card) {
            words.insert(words.begin() + 1, asked.begin(), asked.end());
            words.push_back(card);
            return words;
        };

        const Result listed = Cli(args({"list"}, "-"), AsText(bytes));
        ASSERT_EQ(listed.code, kExitDone) << listed.err;
        EXPECT_EQ(listed.err, "");
        EXPECT_EQ(listed.out, Cli({"list", path}).out);
        EXPECT_NE(listed.out, "");

        const Json json = Json::parse(Cli(args({"list", "--json"}, "-"), AsText(bytes)).out);
        EXPECT_EQ(json.at("file"), "-");
        EXPECT_EQ(json.at("format"), FormatName(readAs));
        EXPECT_FALSE(json.contains("named_format"));
        EXPECT_EQ(json.at("saves"), Json::parse(Cli({"list", "--json", path}).out).at("saves"));

        const Result checked = Cli(args({"check", "--json"}, "-"), AsText(bytes));
        const Result checkedFile = Cli({"check", "--json", "--format", FormatName(readAs), path});
        EXPECT_EQ(checked.code, checkedFile.code);
        EXPECT_EQ(checked.err, "");
        EXPECT_EQ(Json::parse(checked.out).at("format"), FormatName(readAs));
        EXPECT_EQ(Json::parse(checked.out).at("findings"),
                  Json::parse(checkedFile.out).at("findings"));

        if (f == kFormatMLB) {
            continue; // convert refuses a Memory Library file, as the window does
        }
        const std::string to = readAs == kFormatGME ? "mem" : "gme";
        const std::string fromFile = Path("from-file-" + FormatName(f) + "." + to);
        const std::string fromInput = Path("from-input-" + FormatName(f) + "." + to);
        ASSERT_EQ(Cli({"convert", path, fromFile}).code, kExitDone);
        const Result converted = Cli({"convert", "-", fromInput}, AsText(bytes));
        ASSERT_EQ(converted.code, kExitDone) << converted.err;
        EXPECT_EQ(converted.out, fromInput + "\n");
        EXPECT_EQ(converted.err, "");
        EXPECT_EQ(ReadBytes(fromInput), ReadBytes(fromFile));
    }
}

// What the loader has to tell of a card on standard input names it so; the user's --format
// stands, and reads a bare image as the short DexDrive image it then is.
TEST_F(StandardStreamsCli, NotesAndErrorsNameStandardInput) {
    const std::string input = AsText(TwoSaves(kFormatMC));
    const std::string note = "standard input is 3,904 bytes shorter than a complete DexDrive "
                             "image; the missing part reads as zeros.\n";
    const Result listed = Cli({"list", "--format", "gme", "-"}, input);
    EXPECT_EQ(listed.code, kExitDone);
    EXPECT_EQ(listed.err, note);
    const Result refused = Cli({"convert", "--from", "gme", "-", Path("x.mcd")}, input);
    EXPECT_EQ(refused.code, kExitRefused);
    EXPECT_EQ(refused.err,
              note + "standard input is incomplete; use --force to convert what it holds\n");
    EXPECT_FALSE(fs::exists(Path("x.mcd")));
    const Result json = Cli({"list", "--json", "--format", "gme", "-"}, input);
    EXPECT_EQ(Json::parse(json.out).at("missing_bytes"), 3904);
}

// Written to standard output, a file is the very bytes the same command writes into a file,
// and no path is printed.
TEST_F(StandardStreamsCli, StandardOutputGetsTheBytesOfTheFile) {
    const Bytes bytes = TwoSaves(kFormatGME);
    const std::string card = Write("card.gme", bytes);
    struct Case {
        std::vector<std::string> toFile; // ending in the file's path
        std::string written;             // the file it writes, extension added
        std::string input;               // standard input when the card is "-"
    };
    const std::vector<Case> cases = {
        {{"convert", "--to", "mcd", card, Path("card.mcd")}, Path("card.mcd"), ""},
        {{"convert", "--to", "ddf", card, Path("card.ddf")}, Path("card.ddf"), ""},
        {{"convert", card, Path("no-to.mcd")}, Path("no-to.mcd"), ""},
        {{"convert", "--to", "mem", "-", Path("piped.mem")}, Path("piped.mem"), AsText(bytes)},
        {{"export", card, "0", Path("save")}, Path("save.mcs"), ""},
        {{"export", card, "1", Path("deleted.mcs")}, Path("deleted.mcs"), ""},
        {{"icon", card, "0", Path("icon")}, Path("icon.png"), ""},
        {{"icon", "--scale", "3", card, "1", Path("big.png")}, Path("big.png"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        const Result toFile = Cli(c.toFile, c.input);
        ASSERT_EQ(toFile.code, kExitDone) << toFile.err;
        std::vector<std::string> toOut = c.toFile;
        toOut.back() = "-";
        const Result r = Cli(toOut, c.input);
        ASSERT_EQ(r.code, kExitDone) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, AsText(ReadBytes(c.written)));
    }
    EXPECT_EQ(m_dir.List().size(), cases.size() + 1) << "standard output wrote no file";
}

// Wherever "-" cannot stand for a stream, it is refused rather than taken for a file called
// "-"; "./-" names that file.
TEST_F(StandardStreamsCli, ADashThatCannotBeAStreamIsAUsageError) {
    const std::string card = Write("card.mcd", TwoSaves(kFormatMCD));
    const std::string other = Write("other.mcd", TwoSaves(kFormatMCD));
    struct Case {
        std::vector<std::string> args;
        std::string line;
    };
    const auto refused = [](const std::string& command, const std::string& operand) {
        return command + " cannot take '-' for " + operand + "; ./- names a file called -";
    };
    const std::vector<Case> cases = {
        {{"copy", "-", "0", card}, refused("copy", "SRC")},
        {{"copy", card, "0", "-"}, refused("copy", "DST")},
        {{"move", card, "0", "-"}, refused("move", "DST")},
        {{"delete", "-", "0"}, refused("delete", "CARD")},
        {{"clear", "-"}, refused("clear", "CARD")},
        {{"undelete", "-", "1"}, refused("undelete", "CARD")},
        {{"import", "-", card}, refused("import", "CARD")},
        {{"import", card, "-"}, refused("import", "FILE")},
        {{"new", "-"}, refused("new", "CARD")},
        {{"export", "-", "0", "x.mcs"}, refused("export", "CARD")},
        {{"icon", "-", "0", "x.png"}, refused("icon", "CARD")},
        {{"convert", "--to", "gme", "-", m_dir.Path().string()},
         "a card from standard input has no name to take into a folder; name the file DST "
         "instead"},
        {{"convert", "--to", "gme", card, "-", m_dir.Path().string()},
         "a card from standard input has no name to take into a folder; name the file DST "
         "instead"},
        {{"convert", "--to", "gme", card, other, "-"},
         "standard output takes one card; convert several into a folder"},
    };
    const auto before = m_dir.List();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Result r = Cli(c.args, AsText(TwoSaves(kFormatMCD)));
        EXPECT_EQ(r.code, kExitUsage);
        EXPECT_EQ(r.err, c.line + "\nTry 'quillbox-card " + c.args[0] + " --help'.\n");
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(m_dir.List(), before);

    const std::string dash = Write("-", TwoSaves(kFormatMCD));
    const Result deleted = Cli({"delete", dash, "0"});
    ASSERT_EQ(deleted.code, kExitDone) << deleted.err;
    EXPECT_EQ(deleted.out, dash + "\n");
}

} // namespace
