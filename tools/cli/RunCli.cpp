#include "cli/RunCli.h"

#include "cardfile/CMemCard.h"
#include "cardfile/CardFormat.h"
#include "cli/SaveListing.h"
#include "platform/CFile.h"
#include "platform/CFileException.h"

#include <map>
#include <optional>
#include <set>
#include <stdexcept>

namespace {

constexpr const char kUsage[] =
    "Usage:\n"
    "  quillbox-card list [--format F] [--json] CARD\n"
    "  quillbox-card convert [--from F] [--to F] [--force] SRC DST\n"
    "  quillbox-card new [--format F] [--force] CARD\n"
    "  quillbox-card --help | --version\n"
    "\n"
    "list     the saves of CARD, one per line, or as JSON with --json\n"
    "convert  writes the saves of SRC into DST in another format; an existing DST is\n"
    "         updated in place only with --force\n"
    "new      creates CARD as an empty card file; an existing file is replaced only with\n"
    "         --force\n"
    "\n"
    "F is one of mcd, mem, mlb, mc, gme, ddf. Without it a file's format is the one its\n"
    "extension names (exactly in lower or upper case); any other extension reads as mcd.\n"
    "convert and new add the format's extension to a path that has no \".\" anywhere and\n"
    "print the path they wrote.\n"
    "\n"
    "Exit status: 0 done, 1 refused, 2 usage error, 3 file error.\n";

// The Convert command of the window refuses these two cases with these words.
constexpr const char kSameFormatMessage[] = "类型相同!不必转换";
constexpr const char kLibrarySourceMessage[] = "本卡为记忆库格式,建议用拷贝方法.";

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Refusal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The words of one subcommand's command line after the subcommand's name.
struct Arguments {
    std::vector<std::string> operands;
    std::map<std::string, std::string> values; // options that take a value, by name
    std::set<std::string> flags;
    bool help = false;

    bool Has(const std::string& flag) const { return flags.count(flag) != 0; }
};

// Splits words into options and operands. Options may stand anywhere, as "--name value" or
// "--name=value"; "--" ends them, so that a path may begin with "-".
Arguments ParseArguments(const std::vector<std::string>& words,
                         const std::set<std::string>& valueOptions,
                         const std::set<std::string>& flagOptions, std::size_t operandCount) {
    Arguments a;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (optionsEnded || w.size() < 2 || w[0] != '-') {
            a.operands.push_back(w);
            continue;
        }
        if (w == "--") {
            optionsEnded = true;
            continue;
        }
        if (w == "--help" || w == "-h") {
            a.help = true;
            continue;
        }
        const auto eq = w.find('=');
        const std::string name = w.substr(0, eq);
        if (valueOptions.count(name) != 0) {
            if (eq != std::string::npos) {
                a.values[name] = w.substr(eq + 1);
            } else if (i + 1 < words.size()) {
                a.values[name] = words[++i];
            } else {
                throw UsageError(name + " needs a format");
            }
        } else if (flagOptions.count(name) != 0 && eq == std::string::npos) {
            a.flags.insert(name);
        } else {
            throw UsageError("unknown option " + w);
        }
    }
    if (a.help) {
        return a;
    }
    if (a.operands.size() != operandCount) {
        throw UsageError(operandCount == 1 ? "expected one card file"
                                           : "expected a source and a target file");
    }
    for (const auto& op : a.operands) {
        if (op.empty()) {
            throw UsageError("a file name is empty");
        }
    }
    return a;
}

// The format an option names, or none when the option was not given.
std::optional<CardFormat> FormatOption(const Arguments& a, const std::string& name) {
    const auto it = a.values.find(name);
    if (it == a.values.end()) {
        return std::nullopt;
    }
    CardFormat code = kFormatMCD;
    if (!ParseFormatName(it->second, code)) {
        throw UsageError("unknown format '" + it->second + "' for " + name +
                         " (mcd, mem, mlb, mc, gme or ddf)");
    }
    return code;
}

// The format Open would give the file: the one its extension names, mcd otherwise.
CardFormat FormatOfPath(const std::string& path) {
    return CardFormatFromExtension(FileExtension(path));
}

std::string WithExtension(const std::string& path, const char* dottedExtension) {
    return PathHasNoDot(path) ? path + dottedExtension : path;
}

void LoadCard(CMemCard& card, const std::string& path, CardFormat format) {
    card.m_strFileName = path;
    card.m_nFormat = format;
    card.LoadFile();
}

int RunList(const Arguments& a, std::ostream& out) {
    const std::string& path = a.operands[0];
    const CardFormat format = FormatOption(a, "--format").value_or(FormatOfPath(path));
    CMemCard card;
    LoadCard(card, path, format);
    if (a.Has("--json")) {
        cli::WriteSaveListJson(card, path, format, out);
    } else {
        cli::WriteSaveList(card, out);
    }
    return kExitDone;
}

int RunConvert(const Arguments& a, std::ostream& out) {
    const std::string& src = a.operands[0];
    const CardFormat from = FormatOption(a, "--from").value_or(FormatOfPath(src));
    const CardFormat to = FormatOption(a, "--to").value_or(FormatOfPath(a.operands[1]));

    // The same order as the window's Convert: a Memory Library card converted to a Memory
    // Library file is told the formats are the same.
    if (to == from) {
        throw Refusal(kSameFormatMessage);
    }
    if (from == kFormatMLB) {
        throw Refusal(kLibrarySourceMessage);
    }

    const std::string dst = WithExtension(a.operands[1], GetCardFormatInfo(to).convertExtension);
    // Writing into an existing file merges into it rather than replacing it, which is what
    // the window does once the user agreed to overwrite; a script has to ask for it.
    if (!a.Has("--force") && CFile::Exists(dst)) {
        throw Refusal(dst + " exists; use --force to write into it");
    }

    CMemCard card;
    LoadCard(card, src, from);
    card.SaveFile(dst, to);
    out << dst << '\n';
    return kExitDone;
}

int RunNew(const Arguments& a, std::ostream& out) {
    const std::string& given = a.operands[0];
    const CardFormat format = FormatOption(a, "--format").value_or(FormatOfPath(given));
    // The existence test comes after the extension is added, so that the file asked about is
    // the file that gets written.
    const std::string path = WithExtension(given, GetCardFormatInfo(format).newExtension);
    if (CFile::Exists(path)) {
        if (!a.Has("--force")) {
            throw Refusal(path + " exists; use --force to replace it");
        }
        // Written into, an existing file would keep its bytes outside the saves; deleted
        // first, it is created complete as an empty card. A folder is refused by the delete.
        CFile::Remove(path);
    }
    CMemCard card;
    card.SaveFile(path, format);
    out << path << '\n';
    return kExitDone;
}

int RunCommand(const std::vector<std::string>& args, std::ostream& out) {
    if (args.empty()) {
        throw UsageError("no command given");
    }
    const std::string& command = args[0];
    if (command == "--help" || command == "-h") {
        out << kUsage;
        return kExitDone;
    }
    if (command == "--version") {
        if (args.size() != 1) {
            throw UsageError("--version takes no arguments");
        }
        out << "quillbox-card " << QUILLBOX_VERSION << '\n';
        return kExitDone;
    }

    const std::vector<std::string> rest(args.begin() + 1, args.end());
    Arguments a;
    int (*run)(const Arguments&, std::ostream&) = nullptr;
    if (command == "list") {
        a = ParseArguments(rest, {"--format"}, {"--json"}, 1);
        run = RunList;
    } else if (command == "convert") {
        a = ParseArguments(rest, {"--from", "--to"}, {"--force"}, 2);
        run = RunConvert;
    } else if (command == "new") {
        a = ParseArguments(rest, {"--format"}, {"--force"}, 1);
        run = RunNew;
    } else {
        throw UsageError("unknown command " + command);
    }
    if (a.help) {
        out << kUsage;
        return kExitDone;
    }
    return run(a, out);
}

} // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    try {
        return RunCommand(args, out);
    } catch (const UsageError& e) {
        err << e.what() << "\n\n" << kUsage;
        return kExitUsage;
    } catch (const Refusal& e) {
        err << e.what() << '\n';
        return kExitRefused;
    } catch (const CCardCapacityError& e) {
        err << e.what() << '\n';
        return kExitRefused;
    } catch (const CFileException& e) {
        err << e.what() << '\n';
        return kExitFileError;
    }
}
