/*
 * Runs quillbox-card command lines through Cli, which gives back the exit code and the texts for
 * standard output and standard error, and checks these together with the files left on disk. A
 * typical test builds a card with CardBuilder, writes it into the fixture's temporary folder, runs
 * commands on it and reads the outcome back, either with Load or by parsing the JSON that list
 * prints. Many texts are compared whole, so a change of wording in the tool needs the same change
 * here. Refusals are also checked for what they must leave untouched.
 */
#include "cli/RunCli.h"

#include "CliRun.h"

#include "CardBuilder.h"
#include "CardFiles.h"
#include "ChildProcess.h"
#include "TempDir.h"
#include "cardfile/CMemCard.h"
#include "cardfile/CardFormat.h"
#include "platform/FileFault.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using testsupport::Bytes;
using testsupport::CardBuilder;
using testsupport::ReadBytes;
using testsupport::SaveSpec;
using testsupport::WriteBytes;
namespace fs = std::filesystem;
// Keeps the members in the order they stand, so that a test sees the order too.
using Json = nlohmann::ordered_json;

// Expected from convert when source and target have the same format. It is compared as the
// complete error text, and it comes before the Memory Library refusal when both apply.
constexpr const char kSameFormat[] = "类型相同!不必转换";
// Expected from convert when the source is read as a Memory Library file and the target has
// another format.
constexpr const char kLibrarySource[] = "本卡为记忆库格式,建议用拷贝方法.";
// The formats the conversion test uses as sources. A Memory Library format must not be among them,
// since convert refuses it as a source.
const std::vector<CardFormat> kImageFormats = testsupport::ImageFormats();

using clitest::Cli;
using clitest::Result;

// A JSON string whose code points are all below U+0100, one byte per code point: how the tool
// carries byte strings.
std::string Latin1(const Json& value) {
    // The parser hands out its strings as UTF-8, so the bytes the tool meant have to be decoded
    // again. get_ref throws when the value is not a string, which fails the test.
    const auto& text = value.get_ref<const std::string&>();
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Plain char may be signed; without the cast a byte such as C3 could be negative and pass
        // the test for values below 80 hex.
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            bytes.push_back(static_cast<char>(b));
        } else if ((b == 0xC2 || b == 0xC3) && i + 1 < text.size()) {
            // C2 and C3 are the lead bytes of U+0080 to U+00FF. For C3 A9 the low two bits of C3
            // give 3 << 6 = C0, and the low six bits of A9 give 29, together E9. The ++i consumes
            // the second byte.
            bytes.push_back(static_cast<char>(((b & 0x03u) << 6) | (text[++i] & 0x3Fu)));
        } else {
            // Reached for any other lead byte, and also for a C2 or C3 that ends the string.
            throw std::runtime_error("JSON: code point above U+00FF");
        }
    }
    return bytes;
}

// The order of the result is part of what the tests compare; it is the order of the text because
// Json is the ordered variant.
std::vector<std::string> Keys(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& member : object.items()) {
        keys.push_back(member.key());
    }
    return keys;
}

std::string Repeat(const std::string& piece, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) {
        s += piece;
    }
    return s;
}

// Two saves that differ in every field the tools show.
CardBuilder TwoSaves() {
    // The title is chosen to need escaping: a quote for JSON, a byte E9 that is not valid UTF-8 by
    // itself, and a control character.
    SaveSpec a{.productCode = "SLUS-01234", .saveId = "GAME0001", .title = "Q\"\xe9\x01"};
    a.clut[0] = 0x001F; // red
    a.clut[1] = 0x7C00; // blue
    a.iconByte = 0x10;  // each byte: a red pixel, then a blue one
    a.dataByte = 0x11;
    // State 0xA1 lists as deleted on the console, and a Memory Library file does not keep such a
    // save, so conversions to one hold one save fewer. The backslash in the id has to be escaped
    // both in the plain list and in JSON. No colours are set, so its icons come out black.
    const SaveSpec b{.productCode = "BESLES-123",
                     .saveId = "Z\\",
                     .title = "B",
                     .state = 0xA1,
                     .dataByte = 0x22};
    CardBuilder card;
    // The saves stand in positions 2 and 5, so that a test can tell a save's index, 0 or 1, from
    // its slot.
    card.Save(2, a).Save(5, b);
    return card;
}

// The format is passed in rather than taken from the name, since some tests write a file whose
// name says something else, such as f.Mem holding a plain mcd image.
std::unique_ptr<CMemCard> Load(const std::string& path, CardFormat format) {
    return testsupport::LoadCard(path, format);
}

// The saves of two cards hold the same bytes, block for block and in the same order; only the
// links between the blocks of a save may differ, since a writer may place them elsewhere.
void ExpectSameSaves(const CMemCard& got, const CMemCard& want) {
    EXPECT_EQ(testsupport::LiveSaveBlocks(got), testsupport::LiveSaveBlocks(want));
}

// Holds for the image formats, whose size is fixed: a DexDrive file has 3,904 header bytes before
// 131,072 bytes of card, 134,976 in all. A Memory Library file grows with its entries and has to
// be sized by their number instead.
std::size_t ImageFileSize(CardFormat f) {
    return GetCardFormatInfo(f).headerSize + cardlayout::kImageSize;
}

// googletest makes a new fixture object for each test, so each starts with a folder of its own,
// and m_dir.List() shows just what that test and its commands made.
class RunCliTest : public ::testing::Test {
protected:
    // Returns the full path, ready to be used as an operand on a command line.
    std::string Write(const std::string& name, const Bytes& bytes) {
        const std::string path = m_dir.File(name);
        WriteBytes(path, bytes);
        return path;
    }
    // Builds the path without creating anything, for targets that must not exist yet and for files
    // that must be missing.
    std::string Path(const std::string& name) const { return m_dir.File(name); }

    // Names without any "." get an extension only when the folder has none either.
    bool FolderHasNoDot() const { return PathHasNoDot(m_dir.Path().string()); }

    testsupport::TempDir m_dir;
};

// Each wrong command line gets one line naming the problem, in the tool's own words, and the
// help to read: the command's when one was named, else the tool's.
TEST_F(RunCliTest, BadCommandLinesAreUsageErrorsOfOneLine) {
    // args is the command line without the program's name, and line is the expected first line of
    // the error text without its line break.
    struct Case {
        std::vector<std::string> args;
        std::string line;
        std::string help; // the command whose --help is offered; empty: the tool's
    };
    // The card files named here are never created. A result of kExitUsage rather than
    // kExitFileError therefore shows that the command line is judged before a file is opened.
    const std::vector<Case> cases = {
        {{}, "no command given", ""},
        {{"frobnicate", "a.mcd"}, "unknown command 'frobnicate'", ""},
        {{"--frob", "list", "a.mcd"}, "unknown option --frob", ""},
        {{"-x"}, "unknown option -x", ""},
        {{"--", "list", "a.mcd"}, "no command before --", ""},
        {{"--version", "x"}, "--version takes no arguments", ""},
        {{"--version", "list", "a.mcd"}, "--version takes no arguments", ""},
        {{"--help=yes"}, "--help takes no value", ""},
        // Missing and extra operands.
        {{"list"}, "list needs CARD", "list"},
        {{"copy"}, "copy needs SRC, N and DST", "copy"},
        {{"copy", "a.mcd", "0"}, "copy needs SRC, N and DST; DST is missing", "copy"},
        {{"delete", "a.mcd"}, "delete needs CARD and N; N is missing", "delete"},
        {{"icon", "a.mcd"}, "icon needs CARD, N and FILE; N and FILE are missing", "icon"},
        {{"convert"}, "convert needs SRC and DST", "convert"},
        {{"convert", "a.mcd"}, "convert needs SRC and DST; DST is missing", "convert"},
        {{"list", "a.mcd", "b.mcd"}, "list takes only CARD; 'b.mcd' is one too many", "list"},
        {{"list", "--", "--json", "a.mcd"},
         "list takes only CARD; 'a.mcd' is one too many",
         "list"},
        {{"delete", "a.mcd", "1", "2"},
         "delete takes only CARD and N; '2' is one too many",
         "delete"},
        {{"clear", "a.mcd", "0"}, "clear takes only CARD; '0' is one too many", "clear"},
        // Wrong values.
        {{"list", ""}, "CARD must be a file name, not ''", "list"},
        {{"copy", "a.mcd", "first", "b.mcd"}, "N must be a save index, not 'first'", "copy"},
        {{"export", "a.mcd", "+1", "b.mcs"}, "N must be a save index, not '+1'", "export"},
        {{"delete", "a.mcd", "99999999999"}, "N must be a save index, not '99999999999'", "delete"},
        {{"list", "--format", "vmp", "a.mcd"},
         "unknown format 'vmp' (mcd, mem, mlb, mc, gme or ddf)",
         "list"},
        {{"convert", "--to=mcdx", "a.mcd", "b.gme"},
         "unknown format 'mcdx' (mcd, mem, mlb, mc, gme or ddf)",
         "convert"},
        {{"icon", "--scale", "x", "a.mcd", "0", "b.png"},
         "--scale takes a whole number from 1 to 32, not 'x'",
         "icon"},
        // Options.
        {{"list", "--format"}, "--format is missing its value F", "list"},
        {{"icon", "a.mcd", "0", "b.png", "--scale"}, "--scale is missing its value K", "icon"},
        {{"list", "--bogus", "a.mcd"}, "unknown option --bogus", "list"},
        {{"list", "-dash.gme"}, "unknown option -dash.gme", "list"},
        {{"list", "--force", "a.mcd"}, "list has no option --force", "list"},
        {{"new", "--from", "mcd", "a.mcd"}, "new has no option --from", "new"},
        {{"list", "a.mcd", "--version"}, "list has no option --version", "list"},
        // Words that CLI11 alone would take: a flag with a value, a "-digit" word as a file.
        {{"list", "--json=yes", "a.mcd"}, "--json takes no value", "list"},
        {{"list", "--json=", "a.mcd"}, "--json takes no value", "list"},
        {{"convert", "--force=no", "a.mcd", "b.gme"}, "--force takes no value", "convert"},
        {{"list", "-1"}, "unknown option -1", "list"},
        {{"move", "a.mcd", "-1", "b.mcd"}, "unknown option -1", "move"},
    };
    for (const Case& c : cases) {
        const Result r = Cli(c.args);
        const std::string shown = c.args.empty() ? "(none)" : c.args[0] + " ...";
        EXPECT_EQ(r.code, kExitUsage) << shown;
        // For {"list"} this expects "list needs CARD", then "Try 'quillbox-card list --help'.";
        // with help empty the second line is "Try 'quillbox-card --help'.". The comparison is
        // exact, so a further line of output fails too.
        EXPECT_EQ(r.err, c.line + "\nTry 'quillbox-card " + (c.help.empty() ? "" : c.help + " ") +
                             "--help'.\n")
            << shown;
        EXPECT_EQ(r.out, "") << shown;
    }
}

// Help wins over whatever else is wrong on the line: an unknown command, a bad format, too many
// operands or an unknown option still end with kExitDone and an empty error text.
TEST_F(RunCliTest, HelpAndVersionGoToStandardOutput) {
    // The two texts serve as references for the runs below, so this test shows that the spellings
    // agree; the wording itself is pinned by UsageListsEveryCommand.
    const std::string usage = Cli({"--help"}).out;
    const std::string listUsage = Cli({"list", "--help"}).out;
    for (const auto& [args, shown] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"--help"}, usage},
             {{"-h"}, usage},
             {{"frobnicate", "-h"}, usage},
             {{"list", "-h"}, listUsage},
             {{"list", "--format", "vmp", "--help", "a", "b"}, listUsage},
             {{"--help", "list", "--bogus"}, listUsage}}) {
        const Result r = Cli(args);
        EXPECT_EQ(r.code, kExitDone);
        EXPECT_EQ(r.out, shown);
        EXPECT_EQ(r.err, "");
    }
    // rfind with position 0 looks at the start of the string alone, so a result of 0 means that
    // the text begins with these words.
    EXPECT_EQ(usage.rfind("Usage:\n", 0), 0u);
    EXPECT_EQ(listUsage.rfind("Usage:\n  quillbox-card list ", 0), 0u) << listUsage;
    const Result v = Cli({"--version"});
    EXPECT_EQ(v.code, kExitDone);
    EXPECT_EQ(v.out, std::string("quillbox-card ") + QUILLBOX_VERSION + "\n");
}

// "CMD --help" gives the command's own line of the whole usage and its description, and of the
// notes those that concern it.
TEST_F(RunCliTest, CommandHelpShowsOnlyThatCommand) {
    // The commands are read out of the tool's own usage, so that a new one is checked here without
    // being listed by hand.
    const std::string usage = Cli({"--help"}).out;
    std::istringstream lines(usage);
    std::vector<std::string> synopses;
    for (std::string line; std::getline(lines, line);) {
        // The line offering --help and --version has the same beginning but names no command, so
        // it is left out.
        if (line.rfind("  quillbox-card ", 0) == 0 && line.find("--version") == std::string::npos) {
            synopses.push_back(line);
        }
    }
    // Without a fixed count, a change in the layout of the usage could leave the list empty and
    // the loop would pass without checking anything. Adding a command means raising this number.
    ASSERT_EQ(synopses.size(), 13u);
    for (const std::string& synopsis : synopses) {
        // The prefix "  quillbox-card " is 16 characters long, so the command's name starts at 16
        // and runs to the next space: in "  quillbox-card list [--format F]" that space is at 20,
        // which gives the four letters of list.
        const std::string command = synopsis.substr(16, synopsis.find(' ', 16) - 16);
        SCOPED_TRACE(command);
        const Result r = Cli({command, "--help"});
        ASSERT_EQ(r.code, kExitDone);
        EXPECT_EQ(r.out.rfind("Usage:\n" + synopsis + "\n\n" + command + "  ", 0), 0u) << r.out;
        // No other command's line, nor the tool's.
        EXPECT_EQ(r.out.find("  quillbox-card ", synopsis.size()), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("--version"), std::string::npos);
        EXPECT_NE(r.out.find("\nF is one of mcd, mem, mlb, mc, gme, ddf."), std::string::npos);
        EXPECT_EQ(r.out.find("import reads") != std::string::npos, command == "import");
        // The note on N has to appear exactly when the synopsis has an operand N; both sides are
        // computed, so neither a missing note nor a superfluous one passes.
        EXPECT_EQ(r.out.find("N is a save's index") != std::string::npos,
                  synopsis.find(" N") != std::string::npos);
        // These three are the commands that read a card from standard input when its name is "-".
        EXPECT_EQ(r.out.find("is standard input") != std::string::npos,
                  command == "list" || command == "check" || command == "convert");
        EXPECT_TRUE(r.out.ends_with("\n\nExit status: 0 done, 1 refused, 2 usage error, 3 file "
                                    "error.\n"));
    }
}

TEST_F(RunCliTest, UsageListsEveryCommand) {
    // Compared as a whole, spacing and line breaks included. CommandHelpShowsOnlyThatCommand cuts
    // its synopses out of the same text by their two leading spaces, so the layout matters to it
    // as well.
    const std::string usage =
        "Usage:\n"
        "  quillbox-card list [--format F] [--json] CARD\n"
        "  quillbox-card convert [--from F] [--to F] [--force] SRC... DST\n"
        "  quillbox-card new [--format F] [--force] CARD\n"
        "  quillbox-card copy [--from F] [--to F] SRC N DST\n"
        "  quillbox-card move [--from F] [--to F] SRC N DST\n"
        "  quillbox-card delete [--format F] CARD N\n"
        "  quillbox-card clear [--format F] CARD\n"
        "  quillbox-card undelete [--format F] CARD N\n"
        "  quillbox-card check [--format F] [--json] CARD\n"
        "  quillbox-card export [--format F] [--force] CARD N FILE\n"
        "  quillbox-card import [--format F] CARD FILE\n"
        "  quillbox-card icon [--format F] [--scale K] [--force] CARD N FILE\n"
        "  quillbox-card comment [--format F] CARD N [TEXT]\n"
        "  quillbox-card --help | --version\n"
        "\n"
        "list      the saves of CARD, one per line, or as JSON with --json\n"
        "convert   writes the saves of SRC into DST in another format; an existing DST is\n"
        "          updated in place only with --force. Several SRC, or a DST that is a folder,\n"
        "          need --to: each card goes into the folder DST under its own name with F's\n"
        "          extension, then a summary line; exit status is the worst of the cards'\n"
        "new       creates CARD as an empty card file; an existing file is replaced only with\n"
        "          --force\n"
        "copy      copies save N of SRC onto the card DST, unless DST is full or holds the same\n"
        "          save (product code and save id)\n"
        "move      as copy, then deletes save N from SRC; DST is written first, SRC after it\n"
        "delete    deletes save N of CARD\n"
        "clear     deletes every save of CARD\n"
        "undelete  restores save N of CARD, which the console deleted, when every block it needs\n"
        "          is still free\n"
        "check     reports what is wrong with CARD, one line each: check bytes, chains, blocks\n"
        "          claimed twice or by nobody, size fields, the DexDrive header, the file's "
        "length;\n"
        "          exit 1 when it finds anything\n"
        "export    writes save N of CARD into FILE as a single save (.mcs)\n"
        "import    adds the single save in FILE to CARD, unless CARD is full or holds the same\n"
        "          save\n"
        "icon      writes the icon frames of save N of CARD side by side into FILE as a PNG,\n"
        "          each pixel repeated K times across and down\n"
        "comment   prints or sets the comment of save N of CARD\n"
        "\n"
        "F is one of mcd, mem, mlb, mc, gme, ddf. Without it a file's format is the one its\n"
        "extension names (exactly in lower or upper case), any other extension meaning mcd; a\n"
        "card whose content plainly is another container (its exact size and signature) is read\n"
        "as that one. convert and new add the format's extension to a path that has no \".\"\n"
        "anywhere and print the path they wrote. N is a save's index as list prints it. copy,\n"
        "move, delete, clear, undelete, import and comment with TEXT write each changed card back\n"
        "into its own file and print its path. comment prints the DexDrive comment of save N, or\n"
        "sets it to TEXT, printable ASCII of at most 255 characters; only a DexDrive image (gme)\n"
        "keeps comments. export writes a .mcs file and icon a .png file, each adding the\n"
        "extension to a FILE that does not end in it; an existing FILE is replaced only with\n"
        "--force. import reads .mcs, .psv, or bare save blocks in a file named like\n"
        "BASLUS-01234NAME. A CARD or SRC of - is standard input: list, check and convert read a\n"
        "card from it, in the format F names, else the one its content is, else mcd. A DST or\n"
        "FILE of - is standard output: convert, export and icon write there, convert in the\n"
        "format --to names, else mcd. ./- names a file called -.\n"
        "\n"
        "Exit status: 0 done, 1 refused, 2 usage error, 3 file error.\n";
    EXPECT_EQ(Cli({"--help"}).out, usage);
}

// Options stand anywhere among the operands, as "--opt v" or "--opt=v", the last of a repeated
// one counting; "--" ends them, so that a file name may start with "-".
TEST_F(RunCliTest, OptionsStandAnywhereUntilDoubleDash) {
    const std::string path = Write("card.mem", TwoSaves().File(kFormatMEM));
    const std::string json = Cli({"list", "--json", path}).out;
    // If the reference run failed, its output would be empty and the runs below could match it by
    // failing in the same way.
    ASSERT_NE(json, "");
    // In the second case --format is given twice. Had the first one counted, the file would be
    // read as mcd and the JSON would name that format instead of mem.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"list", path, "--json"},
             {"list", "--format=mcd", path, "--json", "--format", "mem"},
             {"list", "--json", "--", path},
             {"list", "--json", path, "--"},
         }) {
        const Result r = Cli(args);
        EXPECT_EQ(r.code, kExitDone) << args[1] << " " << r.err;
        EXPECT_EQ(r.out, json) << args[1];
    }
    // After "--" the word --json is an ordinary operand, which makes the path one operand too
    // many.
    EXPECT_EQ(Cli({"list", "--", "--json", path}).code, kExitUsage);

    // A name has to be relative to begin with "-", so the test moves into its folder for a while.
    // The current directory belongs to the whole process; the destructor restores it even when an
    // ASSERT leaves the test early, and it does so before the fixture's m_dir is destroyed.
    struct CurrentDir {
        // previous is initialised before the body runs, so it still holds the old directory when
        // the body changes it.
        explicit CurrentDir(const fs::path& to) : previous(fs::current_path()) {
            fs::current_path(to);
        }
        ~CurrentDir() { fs::current_path(previous); }
        fs::path previous;
    } inTempDir(m_dir.Path());
    const Result created = Cli({"new", "--", "-dash.gme"});
    ASSERT_EQ(created.code, kExitDone) << created.err;
    EXPECT_EQ(created.out, "-dash.gme\n");
    const Result listed = Cli({"list", "--json", "--", "-dash.gme"});
    ASSERT_EQ(listed.code, kExitDone) << listed.err;
    EXPECT_EQ(Json::parse(listed.out).at("format"), "gme");
    EXPECT_EQ(Cli({"list", "-dash.gme"}).code, kExitUsage);
}

TEST_F(RunCliTest, ListPrintsOneTerminalSafeLinePerSave) {
    const std::string path = Write("card.mem", TwoSaves().File(kFormatMEM));
    const Result r = Cli({"list", path});
    EXPECT_EQ(r.code, kExitDone) << r.err;
    // The first title is written as 82 70 20 22 20 E9 20 01: E9 takes no space after it, and
    // 01 is a control character; each shows as U+FFFD.
    EXPECT_EQ(r.out, " 0   2  SLUS-01234  GAME0001  Q \" \xEF\xBF\xBD \xEF\xBF\xBD\n"
                     " 1   5  BESLES-123  Z\\x5c     B  (deleted on the console)\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(RunCliTest, ListJsonHasTheSavesIconsAndEscapes) {
    const std::string path = Write("card.mem", TwoSaves().File(kFormatMEM));
    const Result r = Cli({"list", "--json", path});
    EXPECT_EQ(r.code, kExitDone) << r.err;
    // One pair of pixels is red and blue, each as six hex digits, and 128 pairs make the 256
    // pixels of a 16 by 16 icon. A full five-bit colour part, 31, comes out as fe, so 0x001F gives
    // fe0000 and 0x7C00 gives 0000fe.
    const std::string redBlue = Repeat("fe0000"
                                       "0000fe",
                                       128);
    const std::string black = Repeat("000000", 256);
    EXPECT_EQ(
        r.out,
        "{\"file\": \"" + path +
            "\", \"format\": \"mem\", \"saves\": ["
            "{\"index\": 0, \"slot\": 2, \"blocks\": 1, \"state\": 81, \"product_code\": "
            "\"SLUS-01234\", \"save_id\": \"GAME0001\", "
            "\"title\": \"Q\\\"\xc3\xa9\\u0001\", "
            "\"title_text\": \"Q \\\" \xEF\xBF\xBD \xEF\xBF\xBD\", \"icons\": [\"" +
            redBlue + "\", \"" + redBlue + "\", \"" + redBlue +
            "\"], \"deleted\": false}, "
            "{\"index\": 1, \"slot\": 5, \"blocks\": 1, \"state\": 161, \"product_code\": "
            "\"BESLES-123\", \"save_id\": \"Z\\\\\", \"title\": \"B\", \"title_text\": \"B\", "
            "\"icons\": [\"" +
            black + "\", \"" + black + "\", \"" + black + "\"], \"deleted\": true}]}\n");
    // A second opinion from an independent parser: the expected text above was written by hand and
    // could itself be malformed.
    EXPECT_TRUE(Json::accept(r.out));
}

TEST_F(RunCliTest, ListReadsTheFormatOfTheOptionElseOfTheExtension) {
    // One content goes under six names. Read as mem it has two saves and read otherwise none, so
    // the count shows which reader ran, not just which format was printed.
    const Bytes mem = TwoSaves().File(kFormatMEM);
    struct Case {
        std::string name;
        std::vector<std::string> options;
        std::size_t saves;
        const char* format;
    };
    const std::vector<Case> cases = {
        {"a.mem", {}, 2, "mem"},
        {"b.MEM", {}, 2, "mem"},
        {"c.Mem", {}, 0, "mcd"}, // mixed case names no format: read as a bare image
        {"d.Mem", {"--format=MEM"}, 2, "mem"},
        {"e.mem", {"--format", "mcd"}, 0, "mcd"},
        {"f.mlb", {}, 0, "mlb"}, // no entry of it starts with a save frame
    };
    for (const auto& c : cases) {
        const std::string path = Write(c.name, mem);
        std::vector<std::string> args = {"list", "--json"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(path);
        const Result r = Cli(args);
        ASSERT_EQ(r.code, kExitDone) << c.name << r.err;
        const Json doc = Json::parse(r.out);
        EXPECT_EQ(Latin1(doc.at("format")), c.format) << c.name;
        EXPECT_EQ(doc.at("saves").size(), c.saves) << c.name;
    }
}

// An empty card is a success with nothing to print in text form, whereas JSON still gives the
// whole object with an empty array.
TEST_F(RunCliTest, ListOfAnEmptyCardPrintsNoSaves) {
    const std::string path = Write("empty.mcd", CardBuilder().File(kFormatMCD));
    EXPECT_EQ(Cli({"list", path}).out, "");
    const Result r = Cli({"list", "--json", path});
    EXPECT_EQ(r.out, "{\"file\": \"" + path + "\", \"format\": \"mcd\", \"saves\": []}\n");
}

TEST_F(RunCliTest, FileErrorsExitThreeNamingTheFile) {
    const std::string card = Write("card.gme", TwoSaves().File(kFormatGME));
    const std::string missing = Path("missing.mcd");
    // The folder does not exist, so creating the target fails even though the source card can be
    // read.
    const std::string noFolder = Path("no-such-folder/out.mcd");
    struct Case {
        std::vector<std::string> args;
        std::string named;
    };
    const std::vector<Case> cases = {
        {{"list", missing}, missing},
        {{"list", "--json", missing}, missing},
        {{"convert", missing, Path("out.gme")}, missing},
        {{"convert", card, noFolder}, noFolder},
        {{"new", noFolder}, noFolder},
    };
    for (const auto& c : cases) {
        const Result r = Cli(c.args);
        EXPECT_EQ(r.code, kExitFileError) << c.named;
        // The file named has to be the one that failed: the source in the third case, the target
        // in the fourth, where the source is sound.
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("No such file or directory"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // The convert with the missing source must not leave an empty target behind.
    EXPECT_FALSE(fs::exists(Path("out.gme")));
}

TEST_F(RunCliTest, ConvertWritesEveryOtherFormatAndItLoadsBack) {
    // Saves in use only: a Memory Library file keeps no entry in another state.
    CardBuilder source;
    // The positions 2, 5 and 9 leave gaps, which lets the slot check further down tell a packed
    // card from one copied as it stood.
    source.Save(2, SaveSpec{.productCode = "SLUS-01234", .title = "One", .dataByte = 0x11})
        .Save(5, SaveSpec{.productCode = "BESLES-123", .title = "Two", .iconByte = 0x21})
        .Save(9, SaveSpec{.productCode = "SLPS-99999", .saveId = "LAST", .dataByte = 0x33});
    for (const CardFormat from : kImageFormats) {
        const std::string src = Write("src." + FormatName(from), source.File(from));
        const auto want = Load(src, from);
        for (const CardFormat to : kAllCardFormats) {
            // The same format on both sides is refused by convert, so that pair is left to
            // ConvertRefusesWhatTheWindowRefuses.
            if (to == from) {
                continue;
            }
            // Both formats go into the name, as in mem-to.gme. The extension alone tells convert
            // what to write, because no --to is given.
            const std::string dst = Path(FormatName(from) + "-to." + FormatName(to));
            const Result r = Cli({"convert", src, dst});
            ASSERT_EQ(r.code, kExitDone) << dst << ": " << r.err;
            EXPECT_EQ(r.out, dst + "\n");
            const auto got = Load(dst, to);
            ExpectSameSaves(*got, *want);
            // Converted saves are packed from the first position.
            EXPECT_EQ(got->m_records.back()->m_nSlot, 2) << dst;
            // Three saves of one block each make three library entries, while an image has its
            // full size however few saves it holds.
            EXPECT_EQ(fs::file_size(dst),
                      to == kFormatMLB ? 3 * testsupport::kMlbEntrySize : ImageFileSize(to))
                << dst;
        }
    }
}

TEST_F(RunCliTest, ConvertNamesTheTargetFormatAndAddsItsExtension) {
    // The extension is added to a path without any "." in it, and the folder counts as part of
    // that path. In a folder with a dot in its name, b would stay b and the expected names below
    // would be wrong.
    if (!FolderHasNoDot()) {
        GTEST_SKIP() << "the temporary folder's path holds a \".\"";
    }
    const std::string src = Write("src.GME", TwoSaves().File(kFormatGME));
    struct Case {
        std::string dst;
        std::vector<std::string> options;
        std::string written;
        CardFormat format;
        std::size_t saves;
    };
    // The case of an added extension does not follow the option's spelling in a uniform way: --to
    // mem adds .mem, but --to mlb adds .MLB. A name that has an extension is kept even when --to
    // contradicts it, so g.mc ends up holding ddf.
    const std::vector<Case> cases = {
        {"a.mem", {}, "a.mem", kFormatMEM, 2},
        {"b", {"--to", "mem"}, "b.mem", kFormatMEM, 2},
        // Read as a bare image, the GME file has no save where the card has its two.
        {"c", {"--to=GME", "--from=mcd"}, "c.GME", kFormatGME, 0},
        {"d", {}, "d.MCD", kFormatMCD, 2},
        // The second save is in state 0xA1, which a Memory Library file does not keep.
        {"e", {"--to", "mlb"}, "e.MLB", kFormatMLB, 1},
        {"f.Mem", {}, "f.Mem", kFormatMCD, 2},
        {"g.mc", {"--to", "ddf"}, "g.mc", kFormatDDF, 2},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"convert"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {src, Path(c.dst)});
        const Result r = Cli(args);
        ASSERT_EQ(r.code, kExitDone) << c.dst << ": " << r.err;
        EXPECT_EQ(r.out, Path(c.written) + "\n");
        // Loading with the expected format checks the content, since the name may say something
        // else.
        EXPECT_EQ(Load(Path(c.written), c.format)->m_records.size(), c.saves) << c.written;
    }
    // The complete listing also shows that no file was left under the name without its extension,
    // such as a bare b or c.
    EXPECT_EQ(m_dir.List(), (std::vector<std::string>{"a.mem", "b.mem", "c.GME", "d.MCD", "e.MLB",
                                                      "f.Mem", "g.mc", "src.GME"}));
}

TEST_F(RunCliTest, ConvertRefusesWhatTheWindowRefuses) {
    Write("a.mcd", TwoSaves().File(kFormatMCD));
    Write("a.mlb", testsupport::MlbFile({SaveSpec{}}));
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // The formats compared are those in effect after the options are applied. In the third case
    // the names are both mcd, yet the refusal comes from gme on both sides, written in different
    // case.
    const std::vector<Case> cases = {
        {{Path("a.mcd"), Path("b.MCD")}, kSameFormat},
        {{"--to", "mcd", Path("a.mcd"), Path("b.gme")}, kSameFormat},
        {{"--from", "gme", "--to", "GME", Path("a.mcd"), Path("b.mcd")}, kSameFormat},
        {{Path("a.mlb"), Path("b.mlb")}, kSameFormat}, // same format is told first
        {{Path("a.mlb"), Path("b.mcd")}, kLibrarySource},
        {{"--from", "mlb", Path("a.mcd"), Path("b.gme")}, kLibrarySource},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"convert"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result r = Cli(args);
        EXPECT_EQ(r.code, kExitRefused) << c.message;
        EXPECT_EQ(r.err, std::string(c.message) + "\n");
        EXPECT_EQ(r.out, "");
    }
    // None of the refused runs may have created its target.
    EXPECT_EQ(m_dir.List(), (std::vector<std::string>{"a.mcd", "a.mlb"}));
}

TEST_F(RunCliTest, ConvertOntoAnExistingFileNeedsForceAndThenUpdatesItInPlace) {
    const std::string src = Write("src.mem", TwoSaves().File(kFormatMEM));
    // The target is a card whose directory tail carries a mark that only an in-place
    // update keeps.
    CardBuilder old;
    // The card has a save of its own, so that the forced conversion has something to replace.
    old.Save(0, SaveSpec{.productCode = "OLD-00000"}).Poke(0x900, {0xAB});
    const Bytes oldBytes = old.File(kFormatMCD);
    const std::string dst = Write("dst.mcd", oldBytes);

    const Result refused = Cli({"convert", src, dst});
    EXPECT_EQ(refused.code, kExitRefused);
    EXPECT_NE(refused.err.find(dst), std::string::npos) << refused.err;
    EXPECT_EQ(ReadBytes(dst), oldBytes);

    const Result forced = Cli({"convert", "--force", src, dst});
    ASSERT_EQ(forced.code, kExitDone) << forced.err;
    const Bytes now = ReadBytes(dst);
    ASSERT_EQ(now.size(), oldBytes.size());
    // The mark surviving while the saves change is the proof that the file was updated rather than
    // created afresh.
    EXPECT_EQ(now[0x900], 0xAB);
    // The saves have to match the source exactly, so OLD-00000 must be gone: the forced conversion
    // replaces the saves of the target and does not add to them.
    ExpectSameSaves(*Load(dst, kFormatMCD), *Load(src, kFormatMEM));
}

TEST_F(RunCliTest, ExistenceIsJudgedOnThePathWithItsExtension) {
    if (!FolderHasNoDot()) {
        GTEST_SKIP() << "the temporary folder's path holds a \".\"";
    }
    const std::string src = Write("src.gme", TwoSaves().File(kFormatGME));
    // A hundred bytes are no card at all. The refusal must come from the file being there,
    // whatever it contains.
    const Bytes taken(100, 0x5A);
    Write("out.MCD", taken);
    Write("card.MEM", taken);

    // No file called out exists, just out.MCD. A check made before the extension is added would
    // find the way free and the conversion would then overwrite that file.
    const Result convert = Cli({"convert", src, Path("out")});
    EXPECT_EQ(convert.code, kExitRefused);
    EXPECT_NE(convert.err.find(Path("out.MCD")), std::string::npos) << convert.err;
    const Result create = Cli({"new", "--format", "mem", Path("card")});
    EXPECT_EQ(create.code, kExitRefused);
    EXPECT_NE(create.err.find(Path("card.MEM")), std::string::npos) << create.err;
    EXPECT_EQ(ReadBytes(Path("out.MCD")), taken);
    EXPECT_EQ(ReadBytes(Path("card.MEM")), taken);
    EXPECT_EQ(m_dir.List(), (std::vector<std::string>{"card.MEM", "out.MCD", "src.gme"}));
}

TEST_F(RunCliTest, NewCreatesAnEmptyCardOfEveryFormat) {
    for (const CardFormat f : kAllCardFormats) {
        const std::string name = "by-ext." + FormatName(f);
        // ways and written run in parallel: the command line at an index is expected to print and
        // create the path at the same index.
        std::vector<std::vector<std::string>> ways = {{"new", Path(name)}};
        std::vector<std::string> written = {Path(name)};
        if (FolderHasNoDot()) {
            // The format's code keeps the bare names apart; for mem it is 1, which gives the
            // bare1.MEM looked for at the end.
            const std::string bare = "bare" + std::to_string(CardFormatCode(f));
            ways.push_back({"new", "--format", FormatName(f), Path(bare)});
            written.push_back(Path(bare) + GetCardFormatInfo(f).newExtension);
        }
        for (std::size_t w = 0; w < ways.size(); ++w) {
            const Result r = Cli(ways[w]);
            ASSERT_EQ(r.code, kExitDone) << written[w] << ": " << r.err;
            EXPECT_EQ(r.out, written[w] + "\n");
            // A Memory Library file without entries has no bytes at all, whereas an empty image
            // has its header and the whole card.
            EXPECT_EQ(fs::file_size(written[w]), f == kFormatMLB ? 0 : ImageFileSize(f));
            EXPECT_TRUE(Load(written[w], f)->m_records.empty()) << written[w];
        }
    }
    if (FolderHasNoDot()) {
        // New's extension is upper case for every format.
        EXPECT_TRUE(fs::exists(Path("bare1.MEM")));
    }
}

TEST_F(RunCliTest, NewReplacesAnExistingFileOnlyWithForce) {
    // Longer than the 131,072 bytes of a card, so writing into the old file without cutting it
    // would leave a tail that the comparison below catches.
    const Bytes old(200000, 0xAB);
    const std::string path = Write("old.mcd", old);

    const Result refused = Cli({"new", path});
    EXPECT_EQ(refused.code, kExitRefused);
    EXPECT_NE(refused.err.find(path), std::string::npos) << refused.err;
    EXPECT_EQ(ReadBytes(path), old);

    const Result forced = Cli({"new", "--force", path});
    ASSERT_EQ(forced.code, kExitDone) << forced.err;
    // Created afresh rather than written into: nothing of the old file is left.
    EXPECT_EQ(ReadBytes(path), CardBuilder().File(kFormatMCD));

    // A folder is not a card file to replace, not even an empty one.
    const std::string folder = Path("folder.mcd");
    fs::create_directory(folder);
    EXPECT_EQ(Cli({"new", "--force", folder}).code, kExitFileError);
    EXPECT_TRUE(fs::is_directory(folder));
}

// Titles in kana and kanji list as the console shows them, in text and in JSON alike.
TEST_F(RunCliTest, ListShowsJapaneseTitlesAsText) {
    const fs::path fixtures = testsupport::FixturesDir();
    if (fixtures.empty()) {
        GTEST_SKIP() << "no fixture cards";
    }
    const std::string src = m_dir.File("jp.mcd");
    fs::copy_file(fixtures / "jp-titles-reserved-bytes.mcd", src);
    const Result listed = Cli({"list", src});
    ASSERT_EQ(listed.code, kExitDone) << listed.err;
    std::istringstream lines(listed.out);
    std::string first;
    std::getline(lines, first);
    EXPECT_EQ(first, " 0   0  SLPS-00093            おーちゃんのお絵かきロジック");

    const Json doc = Json::parse(Cli({"list", "--json", src}).out);
    EXPECT_EQ(doc.at("saves").at(5).at("title_text"), "孔明伝 1:四章二幕 26:37");
    // title_text has the brackets around the 1 where the plain title has spaces, and both keep the
    // spaces that fill up the end.
    EXPECT_EQ(doc.at("saves").at(1).at("title_text"), "MEGAMAN LEGENDS[1]03:05:51      ");
    EXPECT_EQ(Latin1(doc.at("saves").at(1).at("title")), "MEGAMAN LEGENDS 1 03:05:51      ")
        << "the ASCII title stays as it was";
}

// Real cards: every one lists as well-formed JSON matching what the loader read, and converts
// into another format that loads back with the same saves.
TEST_F(RunCliTest, EveryFixtureCardListsAndConverts) {
    const fs::path fixtures = testsupport::FixturesDir();
    if (fixtures.empty()) {
        GTEST_SKIP() << "no fixture cards";
    }
    const std::vector<std::string> imageKeys = {"index",        "slot",    "blocks", "state",
                                                "product_code", "save_id", "title",  "title_text",
                                                "icons",        "deleted"};
    // and the comment where the container keeps comments
    std::vector<std::string> gmeKeys = imageKeys;
    // The comment is the last member, and Keys compares the order, so it has to be appended rather
    // than put in elsewhere.
    gmeKeys.push_back("comment");
    int cards = 0;
    for (const auto& entry : fs::directory_iterator(fixtures)) {
        const std::string name = entry.path().filename().string();
        if (name == "README.md") {
            continue;
        }
        ++cards;
        SCOPED_TRACE(name);
        // The commands run on a copy, so that a command which wrongly writes to its source cannot
        // damage the fixture for later runs.
        const std::string src = m_dir.File(name);
        fs::copy_file(entry.path(), src);
        const CardFormat from = CardFormatFromExtension(FileExtension(name));
        const auto want = Load(src, from);

        const Result listed = Cli({"list", "--json", src});
        ASSERT_EQ(listed.code, kExitDone) << listed.err;
        Json doc;
        ASSERT_NO_THROW(doc = Json::parse(listed.out)) << listed.out;
        EXPECT_EQ(Latin1(doc.at("file")), src);
        EXPECT_EQ(Latin1(doc.at("format")), FormatName(from));
        const Json& saves = doc.at("saves");
        // An ASSERT, because the loop indexes both lists by the same i and would run past the end
        // of the shorter one.
        ASSERT_EQ(saves.size(), want->m_records.size());
        for (std::size_t i = 0; i < saves.size(); ++i) {
            const CMemRecord& rec = *want->m_records[i];
            EXPECT_EQ(Keys(saves[i]), from == kFormatGME ? gmeKeys : imageKeys);
            EXPECT_EQ(saves[i].at("index").get<double>(), static_cast<double>(i));
            EXPECT_EQ(saves[i].at("slot").get<double>(), rec.m_nSlot);
            EXPECT_EQ(saves[i].at("blocks").get<double>(), rec.BlockCount());
            EXPECT_EQ(saves[i].at("state").get<double>(), rec.m_frame[0]);
            EXPECT_EQ(Latin1(saves[i].at("product_code")), rec.m_strProductCode);
            EXPECT_EQ(Latin1(saves[i].at("save_id")), rec.m_strSaveId);
            EXPECT_EQ(Latin1(saves[i].at("title")), rec.m_strTitle);
            EXPECT_EQ(saves[i].at("title_text").get<std::string>(), rec.TitleText());
            EXPECT_EQ(saves[i].at("deleted").get<bool>(), rec.IsConsoleDeleted());
            const Json& icons = saves[i].at("icons");
            ASSERT_EQ(icons.size(), 3u);
            for (const auto& icon : icons) {
                const std::string hex = Latin1(icon);
                // 256 pixels of six hex digits each give 1,536 characters.
                EXPECT_EQ(hex.size(), 1536u);
                EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);
            }
        }
        EXPECT_EQ(Cli({"list", src}).code, kExitDone);

        // The target has to differ from the source's format or convert would refuse it, so gme
        // goes to mcd and the others go to gme.
        const CardFormat to = from == kFormatGME ? kFormatMCD : kFormatGME;
        const std::string dst = m_dir.File(name + "-converted." + FormatName(to));
        // A short card converts only when asked to, what it lacks as zeros.
        std::vector<std::string> convert = {"convert", src, dst};
        if (want->m_nMissingBytes > 0) {
            EXPECT_EQ(Cli(convert).code, kExitRefused);
            // Put in right behind the word convert, so the two file operands stay last and in
            // order.
            convert.insert(convert.begin() + 1, "--force");
        }
        const Result converted = Cli(convert);
        ASSERT_EQ(converted.code, kExitDone) << converted.err;
        ExpectSameSaves(*Load(dst, to), *want);
    }
    // An empty folder, or one with just the README, would otherwise pass without having tested a
    // card.
    EXPECT_GT(cards, 0);
}

// What a fuzzer fed the tool as card files: a pipe without a writer (which a plain open waits on
// for ever), devices, and a Memory Library file too large to keep in memory. Each is a file error
// at once, naming the file and the reason, and nothing is written.
TEST_F(RunCliTest, WhatIsNoCardFileIsAFileErrorAtOnce) {
    const std::string fifo = Path("pipe.mcd");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    const std::string huge = Path("huge.mlb");
    std::ofstream(huge).close();
    // One entry above the limit: 4,096 are allowed and the file has the size of 4,097. Resizing
    // gives it that size without the test having to build the entries.
    fs::resize_file(huge, (kMaxLibraryEntries + 1) * testsupport::kMlbEntrySize);
    const std::vector<std::pair<std::string, std::string>> sources = {
        {fifo, "open " + fifo + ": not a regular file"},
        {"/dev/urandom", "open /dev/urandom: not a regular file"},
        {"/dev/zero", "open /dev/zero: not a regular file"},
        {"/dev/null", "open /dev/null: not a regular file"},
        {huge,
         "read " + huge + ": it has 4,097 entries; a Memory Library file may have at most 4,096"},
    };
    for (const auto& [src, reason] : sources) {
        SCOPED_TRACE(src);
        const std::string dst = Path("out.gme");
        for (const auto& args : std::vector<std::vector<std::string>>{
                 {"list", src}, {"list", "--json", src}, {"convert", src, dst}}) {
            // In a child, so that a command that waits fails the test instead of hanging it.
            const auto said = testsupport::RunInChildWithin(std::chrono::seconds(20), [&] {
                const Result r = Cli(args);
                return std::to_string(r.code) + "|" + r.out + "|" + r.err;
            });
            ASSERT_TRUE(said.has_value()) << args[0] << " waited for ever";
            // The empty field between the two bars is standard output: nothing may be printed
            // there before the file turns out to be unusable.
            EXPECT_EQ(*said, std::to_string(kExitFileError) + "||Cannot " + reason + "\n")
                << args[0];
        }
        EXPECT_FALSE(fs::exists(dst));
    }
}

// A raw card named .gme, as such files circulate: read, listed and converted as the plain image it
// is, and the listing says so.
TEST_F(RunCliTest, ACardWhoseContentContradictsItsExtensionIsReadAsWhatItIs) {
    const std::vector<SaveSpec> saves = {{.productCode = "SLUS-00001", .title = "ONE"},
                                         {.productCode = "SLUS-00002", .title = "TWO"}};
    const std::string raw = Write("raw.gme", testsupport::NewCardFile(kFormatMC, saves));
    // Text and JSON listings must give the same note, and on standard error, so that the JSON on
    // standard output stays parseable.
    const std::string note = raw +
                             " holds a plain memory card image, not the DexDrive image its name "
                             "says; it is read and written as a plain memory card image.\n";

    const Result listed = Cli({"list", raw});
    EXPECT_EQ(listed.code, kExitDone);
    EXPECT_EQ(listed.out, " 0   0  SLUS-00001  GAME0001  ONE\n"
                          " 1   1  SLUS-00002  GAME0001  TWO\n");
    EXPECT_EQ(listed.err, note);
    const Result json = Cli({"list", "--json", raw});
    EXPECT_EQ(json.err, note);
    const Json doc = Json::parse(json.out);
    // named_format appears because the content overruled the name. It is missing from the listing
    // further down, where --format decides.
    EXPECT_EQ(Keys(doc), (std::vector<std::string>{"file", "format", "named_format", "saves"}));
    EXPECT_EQ(doc.at("format"), "mc");
    EXPECT_EQ(doc.at("named_format"), "gme");
    EXPECT_EQ(doc.at("saves").size(), 2u);

    // Converted into a real DexDrive file it holds both saves. The user's --format still stands,
    // and reads it as the short DexDrive image it then is.
    const Result converted = Cli({"convert", raw, Path("real.gme")});
    ASSERT_EQ(converted.code, kExitDone) << converted.err;
    const auto real = Load(Path("real.gme"), kFormatGME);
    ASSERT_EQ(real->m_records.size(), 2u);
    EXPECT_EQ(real->m_records[1]->m_strTitle, "TWO");
    // Taken as DexDrive, the 131,072 bytes are measured against 134,976, which leaves 3,904
    // missing, exactly the header. The card's data is then looked for behind a header that is not
    // there, so no save is found.
    const Result asked = Cli({"list", "--json", "--format", "gme", raw});
    EXPECT_NE(asked.err.find("3,904 bytes shorter"), std::string::npos) << asked.err;
    EXPECT_EQ(Json::parse(asked.out).at("saves").size(), 0u);
    EXPECT_EQ(Keys(Json::parse(asked.out)),
              (std::vector<std::string>{"file", "format", "missing_bytes", "saves"}));
}

// A card cut after its directory: every save is listed, so that what is there can be rescued,
// but the user hears how much is missing, and convert writes the zeros only when told to.
TEST_F(RunCliTest, AShortCardIsListedWithANoteAndConvertedOnlyWithForce) {
    const Bytes whole = testsupport::NewCardFile(kFormatGME, {SaveSpec{}, SaveSpec{.title = "B"}});
    // Keeps the header and the first block, which is the directory. The 15 data blocks are
    // missing, 15 * 8,192 = 122,880 bytes, the number in the note.
    const std::size_t cut = kGmeHeaderSize + cardlayout::kBlockSize;
    const std::string src = Write("short.gme", Bytes(whole.begin(), whole.begin() + cut));
    const std::string note =
        src + " is 122,880 bytes shorter than a complete DexDrive image; the missing "
              "part reads as zeros.\n";

    const Result listed = Cli({"list", src});
    EXPECT_EQ(listed.code, kExitDone);
    // One line break for each save: both are listed although their data blocks are gone, because
    // the directory describes them.
    EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 2);
    EXPECT_EQ(listed.err, note);
    const Result json = Cli({"list", "--json", src});
    EXPECT_EQ(Json::parse(json.out).at("missing_bytes"), 122880);

    const std::string dst = Path("rescued.mcd");
    const Result refused = Cli({"convert", src, dst});
    EXPECT_EQ(refused.code, kExitRefused);
    // The note comes first and the refusal follows, so the user learns how much is missing before
    // being offered --force.
    EXPECT_EQ(refused.err, note + src + " is incomplete; use --force to convert what it holds\n");
    EXPECT_FALSE(fs::exists(dst));

    const Result forced = Cli({"convert", "--force", src, dst});
    ASSERT_EQ(forced.code, kExitDone) << forced.err;
    EXPECT_EQ(forced.err, note);
    EXPECT_EQ(Load(dst, kFormatMCD)->m_records.size(), 2u);
}

// Another program, or another run of convert, makes the target at some moment while convert
// runs. Whatever the moment, one of the two has the file and the other is told: convert never
// replaces the other's file without --force.
TEST_F(RunCliTest, ConvertNeverReplacesAFileMadeWhileItRuns) {
    // Disarms the hook even when an ASSERT leaves the test early; an action left armed could go
    // off in a later test and would refer to variables that no longer exist.
    struct Guard {
        ~Guard() { filefault::Disarm(); }
    } guard;
    const std::string src = Write("src.mcd", TwoSaves().File(kFormatMCD));
    const std::string dst = Path("dst.gme");
    const Bytes theirs(100, 0x7E);
    int refused = 0;
    // Each round lets the other program act at one file operation later than the round before, so
    // that every moment of the run is tried in turn. The loop ends with the first round in which
    // convert finishes before its k-th operation.
    for (int k = 1;; ++k) {
        ASSERT_LT(k, 10000) << "convert never got through";
        SCOPED_TRACE("the other program at file operation " + std::to_string(k));
        // The round before left a target, ours or theirs; each round has to begin without one.
        fs::remove(dst);
        bool made = false;
        filefault::ArmAction(k, [&] {
            // O_EXCL makes the other program as careful as convert should be: it creates the file
            // just when there is none, so made stays false once convert's file is in place.
            const int fd = ::open(dst.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd >= 0) {
                made = ::write(fd, theirs.data(), theirs.size()) ==
                       static_cast<ssize_t>(theirs.size());
                ::close(fd);
            }
        });
        const Result r = Cli({"convert", src, dst});
        const bool fired = filefault::Fired();
        // Disarmed before the checks, which open files themselves and must not set off the action.
        filefault::Disarm();
        if (!fired) {
            break; // convert ended before the k-th operation
        }
        // The other program was first, so convert has to refuse and leave all 100 bytes alone. In
        // the other branch convert had already made its file, which must then be complete.
        if (made) {
            ++refused;
            EXPECT_EQ(r.code, kExitRefused) << r.err;
            EXPECT_EQ(r.err, dst + " exists; use --force to write into it\n");
            EXPECT_EQ(ReadBytes(dst), theirs);
        } else {
            EXPECT_EQ(r.code, kExitDone) << r.err;
            ExpectSameSaves(*Load(dst, kFormatGME), *Load(src, kFormatMCD));
        }
        // Either way nothing else may remain in the folder, such as a temporary file from the run
        // that lost.
        EXPECT_EQ(m_dir.List(), (std::vector<std::string>{"dst.gme", "src.mcd"}));
    }
    // Shows that the action really struck at many moments before the target existed; with few or
    // no refusals the loop would have proved little.
    EXPECT_GT(refused, 10);
}

// A target that is a symbolic link to no file: no command makes a file through it, so nothing
// appears in the folder it points into. Once the file is there, the link leads to it as ever.
TEST_F(RunCliTest, NoCommandMakesAFileThroughALinkToNothing) {
    const std::string src = Write("card.mcd", TwoSaves().File(kFormatMCD));
    fs::create_directory(Path("elsewhere"));
    for (const char* name : {"out.gme", "out.mcs", "out.png", "new.mem"}) {
        // The link's text is relative and is resolved from the folder the link stands in, so it
        // points to a file in elsewhere that does not exist.
        fs::create_symlink(std::string("elsewhere/") + name, Path(name));
    }
    // convert and export are tried with --force as well, since that option permits replacing a
    // file but not creating one through such a link.
    const std::vector<std::vector<std::string>> cases = {
        {"convert", src, Path("out.gme")},     {"convert", "--force", src, Path("out.gme")},
        {"export", src, "0", Path("out.mcs")}, {"export", "--force", src, "0", Path("out.mcs")},
        {"icon", src, "0", Path("out.png")},   {"new", Path("new.mem")},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const Result r = Cli(args);
        EXPECT_EQ(r.code, kExitFileError);
        EXPECT_EQ(r.err,
                  "Cannot create " + args.back() + ": it is a symbolic link to a missing file\n");
        EXPECT_EQ(r.out, "");
        // Checked after each command, so that a failure names the one that created something
        // there.
        EXPECT_TRUE(fs::is_empty(Path("elsewhere")));
    }

    WriteBytes(Path("elsewhere/out.gme"), TwoSaves().File(kFormatGME));
    const Result r = Cli({"convert", "--force", src, Path("out.gme")});
    EXPECT_EQ(r.code, kExitDone) << r.err;
    // The link has to survive, which shows that the card was written through it; replacing the
    // target by renaming a new file over it would have turned the link into a plain file.
    EXPECT_TRUE(fs::is_symlink(Path("out.gme")));
    ExpectSameSaves(*Load(Path("elsewhere/out.gme"), kFormatGME), *Load(src, kFormatMCD));
}

// The source as its own target, by any name: converting it into itself would leave it half in
// one layout, half in the other. Refused, --force or not.
TEST_F(RunCliTest, ConvertRefusesTheSourceAsItsOwnTarget) {
    const std::string src = Write("card.gme", TwoSaves().File(kFormatGME));
    const Bytes before = ReadBytes(src);
    // The second names end in .mcd, so the two formats differ and the refusal for equal formats
    // cannot be what stops the command.
    fs::create_hard_link(src, Path("hard.mcd"));
    fs::create_symlink(src, Path("soft.mcd"));
    // The cases reach the same file by the same path, by a path with an extra "." in it, by a hard
    // link and by a symbolic link in either direction, so comparing path texts would not be
    // enough. The last has no --force and must still get this message, not the one about an
    // existing file.
    const std::vector<std::vector<std::string>> cases = {
        {"convert", "--force", "--to", "mcd", src, src},
        {"convert", "--force", "--to", "mcd", src, m_dir.Path() / "." / "card.gme"},
        {"convert", "--force", src, Path("hard.mcd")},
        {"convert", "--force", src, Path("soft.mcd")},
        {"convert", "--force", "--from", "mcd", Path("soft.mcd"), src},
        {"convert", src, Path("soft.mcd")},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[args.size() - 2] + " -> " + args.back());
        const Result r = Cli(args);
        EXPECT_EQ(r.code, kExitRefused);
        // In each case the last two words are the source and the target, and the message must
        // repeat them as the user typed them.
        EXPECT_EQ(r.err, args.back() + " is the file " + args[args.size() - 2] +
                             " itself; convert writes another file\n");
        EXPECT_EQ(r.out, "");
        // Compared after each case, because a damaged source would make the cases after it
        // meaningless.
        EXPECT_EQ(ReadBytes(src), before);
    }
}

} // namespace
