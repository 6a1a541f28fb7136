#include "cli/RunCli.h"

#include "card/IconStrip.h"
#include "cardfile/CMemCard.h"
#include "cardfile/CardCheck.h"
#include "cardfile/CardFormat.h"
#include "cardfile/SaveTransfer.h"
#include "cardfile/SingleSave.h"
#include "cli/IconPng.h"
#include "cli/SaveListing.h"
#include "platform/CFile.h"
#include "platform/CFileException.h"

#include <CLI/CLI.hpp>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <concepts>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>

namespace {

constexpr const char kProgram[] = "quillbox-card";

// The end of the usage text; the lines above it are made from the commands' registrations.
constexpr const char kUsageNotes[] =
    "F is one of mcd, mem, mlb, mc, gme, ddf. Without it a file's format is the one its\n"
    "extension names (exactly in lower or upper case); any other extension reads as mcd.\n"
    "convert and new add the format's extension to a path that has no \".\" anywhere and\n"
    "print the path they wrote. N is a save's index as list prints it. copy, move, delete,\n"
    "clear and undelete write each changed card back into its own file and print its path.\n"
    "export writes a .mcs file and icon a .png file, each adding the extension to a FILE\n"
    "that does not end in it; an existing FILE is replaced only with --force. import\n"
    "reads .mcs, .psv, or bare save blocks in a file named like BASLUS-01234NAME.\n"
    "\n"
    "Exit status: 0 done, 1 refused, 2 usage error, 3 file error.\n";

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Refusal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a command does once its command line has been read into the variables it bound. CLI11
// writes into those while it parses; the action owns them, so they live as long as it does. A
// command that has something to tell besides its result takes err too.
class Action {
public:
    template <typename Fn>
    requires std::invocable<Fn&, std::ostream&> Action(Fn fn)
        : m_run(
              [fn = std::move(fn)](std::ostream& out, std::ostream&) mutable { return fn(out); }) {}

    template <typename Fn>
    requires std::invocable<Fn&, std::ostream&, std::ostream&> Action(Fn fn)
        : m_run(std::move(fn)) {}

    int operator()(std::ostream& out, std::ostream& err) const { return m_run(out, err); }

private:
    std::function<int(std::ostream& out, std::ostream& err)> m_run;
};

// One command of the tool. bind adds the command's options and operands to its CLI11 app and
// returns the action that uses their values.
struct CommandSpec {
    const char* name;
    const char* description; // for the usage text; a "\n" starts an indented line
    Action (*bind)(CLI::App& command);
};

// Validators carry no description: CLI11 would append it to "F" in the usage and the messages.
CLI::Validator FormatNameCheck() {
    return CLI::Validator(
        [](std::string& name) {
            CardFormat code = kFormatMCD;
            return ParseFormatName(name, code)
                       ? std::string()
                       : "unknown format '" + name + "' (mcd, mem, mlb, mc, gme or ddf)";
        },
        "");
}

CLI::Validator FileNameCheck() {
    return CLI::Validator(
        [](std::string& path) { return path.empty() ? "a file name is empty" : std::string(); },
        "");
}

// "--format mem" or "--format=MEM"; of several, the last one counts.
void AddFormatOption(CLI::App& command, const std::string& name,
                     std::optional<CardFormat>& format) {
    command
        .add_option_function<std::string>(name,
                                          [&format](const std::string& value) {
                                              CardFormat code = kFormatMCD;
                                              ParseFormatName(value, code);
                                              format = code;
                                          })
        ->type_name("F")
        ->check(FormatNameCheck())
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

void AddFileOperand(CLI::App& command, const std::string& name, std::string& path) {
    command.add_option(name, path)->required()->check(FileNameCheck());
}

std::string WithExtension(const std::string& path, const char* dottedExtension) {
    return PathHasNoDot(path) ? path + dottedExtension : path;
}

// Reads the card in the format the user named, which stands, or else in the one its extension
// names, which the file's content overrules where it plainly is another container.
void LoadCard(CMemCard& card, const std::string& path, std::optional<CardFormat> format) {
    card.Open(path, format);
}

// What the loader found out about the file (its content overruled its name, it is short), on a
// line of its own.
void TellLoadNote(const CMemCard& card, std::ostream& err) {
    const std::string note = card.LoadNote();
    if (!note.empty()) {
        err << note << '\n';
    }
}

// The same file, named so that a writer takes the name as it stands: a writer puts its
// extension on a path with no "." anywhere, and "./" before the file name gives it one without
// naming another file.
std::string OwnFilePath(const std::string& path) {
    if (!PathHasNoDot(path)) {
        return path;
    }
    const std::size_t slash = path.rfind('/');
    const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, name) + "./" + path.substr(name);
}

// A card file read to be changed and written back into itself.
struct OpenedCard {
    OpenedCard(const std::string& path, std::optional<CardFormat> format) : strPath(path) {
        LoadCard(card, OwnFilePath(path), format);
    }

    // Writes the card into the file it was read from, in the container it was read as, and says
    // so.
    void WriteBack(std::ostream& out) {
        card.SaveFile(card.m_strFileName, card.m_nFormat);
        out << strPath << '\n';
    }

    // The save that list entry nIndex shows; refused when the card lists none there.
    CMemRecord& Save(int nIndex) {
        CMemRecord* pSave = card.LiveRecord(nIndex);
        if (pSave == nullptr) {
            const int nSaves = card.CountLiveRecords();
            throw Refusal(strPath + " has no save " + std::to_string(nIndex) + " (it lists " +
                          std::to_string(nSaves) + (nSaves == 1 ? " save)" : " saves)"));
        }
        return *pSave;
    }

    std::string strPath; // as the user named it
    CMemCard card;
};

void AddIndexOperand(CLI::App& command, int& nIndex) {
    command.add_option("N", nIndex)->required();
}

// list [--format F] [--json] CARD

struct ListArguments {
    std::optional<CardFormat> format;
    bool json = false;
    std::string card;
};

int RunList(const ListArguments& a, std::ostream& out, std::ostream& err) {
    CMemCard card;
    LoadCard(card, a.card, a.format);
    TellLoadNote(card, err);
    if (a.json) {
        cli::WriteSaveListJson(card, a.card, card.m_nFormat, out);
    } else {
        cli::WriteSaveList(card, out);
    }
    return kExitDone;
}

Action BindList(CLI::App& command) {
    auto a = std::make_shared<ListArguments>();
    AddFormatOption(command, "--format", a->format);
    command.add_flag("--json", a->json);
    AddFileOperand(command, "CARD", a->card);
    return [a](std::ostream& out, std::ostream& err) { return RunList(*a, out, err); };
}

// check [--format F] [--json] CARD

struct CheckArguments {
    std::optional<CardFormat> format;
    bool json = false;
    std::string card;
};

int RunCheck(const CheckArguments& a, std::ostream& out, std::ostream& err) {
    const cardcheck::CheckedFile checked = cardcheck::CheckCardFile(a.card, a.format);
    if (checked.namedFormat) {
        err << ContentOverrulesNameNote(a.card, *checked.namedFormat, checked.format) << '\n';
    }
    if (a.json) {
        cli::WriteFindingsJson(checked.findings, a.card, checked.format, out);
    } else {
        cli::WriteFindings(checked.findings, out);
    }
    return checked.findings.empty() ? kExitDone : kExitRefused;
}

Action BindCheck(CLI::App& command) {
    auto a = std::make_shared<CheckArguments>();
    AddFormatOption(command, "--format", a->format);
    command.add_flag("--json", a->json);
    AddFileOperand(command, "CARD", a->card);
    return [a](std::ostream& out, std::ostream& err) { return RunCheck(*a, out, err); };
}

// convert [--from F] [--to F] [--force] SRC DST
// convert --to F [--from F] [--force] SRC... DIR

struct ConvertArguments {
    std::optional<CardFormat> from;
    std::optional<CardFormat> to;
    bool force = false;
    std::vector<std::string> operands; // SRC..., then DST
    std::vector<std::string> srcs;
    std::string dst;
};

// Converts the card in src into dst, the format's extension added to a dst with no ".". Throws
// Refusal for what convert refuses and the loader's and writer's exceptions; returns the path
// written.
std::string ConvertCard(const ConvertArguments& a, const std::string& src, const std::string& dst,
                        std::ostream& err) {
    // Read first: the format the source is read in is the one its content may have overruled,
    // and the same checks follow from it as in the window, where the card is open already.
    CMemCard card;
    LoadCard(card, src, a.from);
    const CardFormat from = card.m_nFormat;
    const CardFormat to = FormatToWrite(a.to, dst);

    if (const char* pszRefusal = savetransfer::RefusalOfConvert(from, to)) {
        throw Refusal(pszRefusal);
    }

    // What the loader found matters from here on, where the card is written.
    TellLoadNote(card, err);
    const std::string target = WithExtension(dst, GetCardFormatInfo(to).convertExtension);
    // Writing the source into itself in another layout would leave it half one, half the other,
    // whatever names the two paths go by.
    if (CFile::SameFile(src, target)) {
        throw Refusal(target + " is the file " + src + " itself; convert writes another file");
    }
    // Writing into an existing file merges into it rather than replacing it, which is what
    // the window does once the user agreed to overwrite; a script has to ask for it.
    const std::string exists = target + " exists; use --force to write into it";
    if (!a.force && CFile::Exists(target)) {
        throw Refusal(exists);
    }
    // What a short card lacks converts into zeros, that is, into nothing: a script would not
    // notice unless it asks for it.
    if (!a.force && card.m_nMissingBytes > 0) {
        throw Refusal(src + " is incomplete; use --force to convert what it holds");
    }

    // A Memory Library file holds only saves in use; the others are not carried over, and the
    // user hears of it (the window asks first, a script is told).
    if (to == kFormatMLB) {
        int nLeft = 0;
        for (int i = 0; const CMemRecord* rec = card.LiveRecord(i); ++i) {
            nLeft += rec->KeptByLibrary() ? 0 : 1;
        }
        if (nLeft > 0) {
            err << src << ": " << nLeft << (nLeft == 1 ? " save is" : " saves are")
                << " left out: a Memory Library file keeps only saves in use (undelete restores "
                   "one the console deleted)\n";
        }
    }

    if (a.force) {
        card.SaveFile(target, to);
    } else {
        // Made so that it never replaces a file, should another program (or another run of this
        // command) make one of that name meanwhile.
        try {
            card.CreateNewFile(target, to);
        } catch (const CFileException& e) {
            if (e.OsError() == EEXIST) {
                throw Refusal(exists);
            }
            throw;
        }
    }
    return target;
}

// The file name of path without its last extension: "cards/a.mcr" gives "a", ".mcr" and "a"
// stay as they are.
std::string FileStem(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

bool IsFolder(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

// One card of a batch: converted, or its refusal or file error told on err after the source's
// path, so that the next card still gets its turn.
int ConvertInBatch(const ConvertArguments& a, const std::string& src, const std::string& dst,
                   std::ostream& out, std::ostream& err) {
    try {
        out << ConvertCard(a, src, dst, err) << '\n';
        return kExitDone;
    } catch (const Refusal& e) {
        err << src << ": " << e.what() << '\n';
        return kExitRefused;
    } catch (const CCardCapacityError& e) {
        err << src << ": " << e.what() << '\n';
        return kExitRefused;
    } catch (const CFileException& e) {
        err << src << ": " << e.what() << '\n';
        return kExitFileError;
    } catch (const std::bad_alloc&) {
        err << src << ": Not enough memory to convert this card\n";
        return kExitFileError;
    }
}

std::string CardCount(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " card" : " cards");
}

// Each card into DIR under its own name, the extension of the format in place of its own. A
// name written earlier in the run is refused even with --force: two sources of one name would
// otherwise leave only the second's saves, merged into the first's.
int RunConvertBatch(const ConvertArguments& a, std::ostream& out, std::ostream& err) {
    if (!a.to) {
        throw UsageError("convert into a folder needs --to F");
    }
    if (!IsFolder(a.dst)) {
        err << a.dst << " is not a folder; convert writes several cards into an existing one\n";
        return kExitFileError;
    }
    const std::string folder = a.dst.back() == '/' ? a.dst : a.dst + '/';
    const char* extension = GetCardFormatInfo(*a.to).convertExtension;
    // Counting through a pipe or into a file would only fill a log; on a terminal it shows a
    // long run moving.
    const bool progress = &err == &std::cerr && a.srcs.size() > 5 && isatty(STDERR_FILENO) == 1;

    std::set<std::string> written;
    std::size_t converted = 0;
    std::size_t refused = 0;
    std::size_t failed = 0;
    int worst = kExitDone;
    for (std::size_t k = 0; k < a.srcs.size(); ++k) {
        const std::string& src = a.srcs[k];
        if (progress) {
            err << '[' << k + 1 << '/' << a.srcs.size() << "] " << src << '\n';
        }
        const std::string target = folder + FileStem(src) + extension;
        int code = kExitRefused;
        if (written.count(target) != 0) {
            err << src << ": " << target << " was written from another card in this run\n";
        } else {
            code = ConvertInBatch(a, src, target, out, err);
        }
        if (code == kExitDone) {
            written.insert(target);
            ++converted;
        } else if (code == kExitRefused) {
            ++refused;
        } else {
            ++failed;
        }
        worst = std::max(worst, code);
    }
    out << "converted " << converted << " of " << CardCount(a.srcs.size()) << "; " << refused
        << " refused, " << failed << " failed\n";
    return worst;
}

int RunConvert(ConvertArguments a, std::ostream& out, std::ostream& err) {
    if (a.operands.size() < 2) {
        throw UsageError("DST is required");
    }
    a.dst = a.operands.back();
    a.srcs.assign(a.operands.begin(), a.operands.end() - 1);
    if (a.srcs.size() > 1 || IsFolder(a.dst)) {
        return RunConvertBatch(a, out, err);
    }
    out << ConvertCard(a, a.srcs.front(), a.dst, err) << '\n';
    return kExitDone;
}

Action BindConvert(CLI::App& command) {
    auto a = std::make_shared<ConvertArguments>();
    AddFormatOption(command, "--from", a->from);
    AddFormatOption(command, "--to", a->to);
    command.add_flag("--force", a->force);
    // One list of operands, the last of them DST: in CLI11 a list operand before DST would take
    // DST's word too. The usage shows the list by its type name.
    command.add_option("SRC", a->operands)
        ->required()
        ->expected(1, CLI::detail::expected_max_vector_size)
        ->type_name("SRC... DST")
        ->check(FileNameCheck());
    return [a](std::ostream& out, std::ostream& err) { return RunConvert(*a, out, err); };
}

// new [--format F] [--force] CARD

struct NewArguments {
    std::optional<CardFormat> format;
    bool force = false;
    std::string card;
};

int RunNew(const NewArguments& a, std::ostream& out) {
    const CardFormat format = FormatToWrite(a.format, a.card);
    // The existence test comes after the extension is added, so that the file asked about is
    // the file that gets written.
    const std::string path = WithExtension(a.card, GetCardFormatInfo(format).newExtension);
    if (CFile::Exists(path) && !a.force) {
        throw Refusal(path + " exists; use --force to replace it");
    }
    // Built complete as an empty card and only then put in the old file's place, so a failure
    // leaves that file as it was.
    CMemCard card;
    card.CreateFile(path, format);
    out << path << '\n';
    return kExitDone;
}

Action BindNew(CLI::App& command) {
    auto a = std::make_shared<NewArguments>();
    AddFormatOption(command, "--format", a->format);
    command.add_flag("--force", a->force);
    AddFileOperand(command, "CARD", a->card);
    return [a](std::ostream& out) { return RunNew(*a, out); };
}

// copy [--from F] [--to F] SRC N DST and move, the same

struct TransferArguments {
    std::optional<CardFormat> from;
    std::optional<CardFormat> to;
    std::string src;
    int nIndex = 0;
    std::string dst;
};

int RunTransfer(const TransferArguments& a, bool bMove, std::ostream& out) {
    OpenedCard source(a.src, a.from);
    OpenedCard target(a.dst, a.to);

    // The window's checks in the window's order: a full target before the save is looked for.
    if (const char* pszRefusal = savetransfer::RefusalOfTarget(target.card)) {
        throw Refusal(pszRefusal);
    }
    const CMemRecord& save = source.Save(a.nIndex);
    if (const char* pszRefusal = savetransfer::RefusalOfSave(target.card, save)) {
        throw Refusal(pszRefusal);
    }
    // The window asks whether to restore such a save first; a script says so with undelete.
    if (target.card.m_nFormat == kFormatMLB && save.IsConsoleDeleted()) {
        throw Refusal("\"" + cli::TerminalText(save.m_strTitle) +
                      "\" was deleted on the console, and a Memory Library file keeps only "
                      "saves in use; restore it first with undelete");
    }

    target.card.AppendCopy(save, target.card.CountLiveRecords());
    target.WriteBack(out);
    if (bMove) {
        // Only once the target holds the save for good does the source let go of it: a failure
        // from here on leaves the save on both cards, never on neither.
        source.card.DeleteRecord(a.nIndex);
        source.WriteBack(out);
    }
    return kExitDone;
}

Action BindTransfer(CLI::App& command, bool bMove) {
    auto a = std::make_shared<TransferArguments>();
    AddFormatOption(command, "--from", a->from);
    AddFormatOption(command, "--to", a->to);
    AddFileOperand(command, "SRC", a->src);
    AddIndexOperand(command, a->nIndex);
    AddFileOperand(command, "DST", a->dst);
    return [a, bMove](std::ostream& out) { return RunTransfer(*a, bMove, out); };
}

Action BindCopy(CLI::App& command) {
    return BindTransfer(command, false);
}

Action BindMove(CLI::App& command) {
    return BindTransfer(command, true);
}

// delete [--format F] CARD N

struct DeleteArguments {
    std::optional<CardFormat> format;
    std::string card;
    int nIndex = 0;
};

int RunDelete(const DeleteArguments& a, std::ostream& out) {
    OpenedCard card(a.card, a.format);
    card.Save(a.nIndex);
    card.card.DeleteRecord(a.nIndex);
    card.WriteBack(out);
    return kExitDone;
}

Action BindDelete(CLI::App& command) {
    auto a = std::make_shared<DeleteArguments>();
    AddFormatOption(command, "--format", a->format);
    AddFileOperand(command, "CARD", a->card);
    AddIndexOperand(command, a->nIndex);
    return [a](std::ostream& out) { return RunDelete(*a, out); };
}

// undelete [--format F] CARD N

struct UndeleteArguments {
    std::optional<CardFormat> format;
    std::string card;
    int nIndex = 0;
};

int RunUndelete(const UndeleteArguments& a, std::ostream& out) {
    OpenedCard card(a.card, a.format);
    card.Save(a.nIndex);
    const UndeleteResult result = card.card.Undelete(a.nIndex);
    if (!result.IsRestored()) {
        throw Refusal(UndeleteRefusal(result, cli::TerminalText));
    }
    card.WriteBack(out);
    return kExitDone;
}

Action BindUndelete(CLI::App& command) {
    auto a = std::make_shared<UndeleteArguments>();
    AddFormatOption(command, "--format", a->format);
    AddFileOperand(command, "CARD", a->card);
    AddIndexOperand(command, a->nIndex);
    return [a](std::ostream& out) { return RunUndelete(*a, out); };
}

// clear [--format F] CARD

struct ClearArguments {
    std::optional<CardFormat> format;
    std::string card;
};

int RunClear(const ClearArguments& a, std::ostream& out) {
    OpenedCard card(a.card, a.format);
    // As the window's Clear on an empty list: nothing to do, and nothing is written.
    if (card.card.CountLiveRecords() == 0) {
        return kExitDone;
    }
    card.card.DeleteAllRecords();
    card.WriteBack(out);
    return kExitDone;
}

Action BindClear(CLI::App& command) {
    auto a = std::make_shared<ClearArguments>();
    AddFormatOption(command, "--format", a->format);
    AddFileOperand(command, "CARD", a->card);
    return [a](std::ostream& out) { return RunClear(*a, out); };
}

// export [--format F] [--force] CARD N FILE

struct ExportArguments {
    std::optional<CardFormat> format;
    bool force = false;
    std::string card;
    int nIndex = 0;
    std::string file;
};

int RunExport(const ExportArguments& a, std::ostream& out) {
    const std::string path = WithSingleSaveExtension(a.file, kMcsExtension);
    if (!a.force && CFile::Exists(path)) {
        throw Refusal(path + " exists; use --force to replace it");
    }
    OpenedCard card(a.card, a.format);
    WriteMcs(card.Save(a.nIndex), path, true);
    out << path << '\n';
    return kExitDone;
}

Action BindExport(CLI::App& command) {
    auto a = std::make_shared<ExportArguments>();
    AddFormatOption(command, "--format", a->format);
    command.add_flag("--force", a->force);
    AddFileOperand(command, "CARD", a->card);
    AddIndexOperand(command, a->nIndex);
    AddFileOperand(command, "FILE", a->file);
    return [a](std::ostream& out) { return RunExport(*a, out); };
}

// import [--format F] CARD FILE

struct ImportArguments {
    std::optional<CardFormat> format;
    std::string card;
    std::string file;
};

int RunImport(const ImportArguments& a, std::ostream& out) {
    OpenedCard target(a.card, a.format);
    // Copy's checks in Copy's order: a full card is refused before the file is read.
    if (const char* pszRefusal = savetransfer::RefusalOfTarget(target.card)) {
        throw Refusal(pszRefusal);
    }
    const std::unique_ptr<CMemRecord> save = ReadSingleSave(a.file);
    if (const char* pszRefusal = savetransfer::RefusalOfSave(target.card, *save)) {
        throw Refusal(pszRefusal);
    }
    target.card.AppendCopy(*save, target.card.CountLiveRecords());
    target.WriteBack(out);
    return kExitDone;
}

Action BindImport(CLI::App& command) {
    auto a = std::make_shared<ImportArguments>();
    AddFormatOption(command, "--format", a->format);
    AddFileOperand(command, "CARD", a->card);
    AddFileOperand(command, "FILE", a->file);
    return [a](std::ostream& out) { return RunImport(*a, out); };
}

// icon [--format F] [--scale K] [--force] CARD N FILE

struct IconArguments {
    std::optional<CardFormat> format;
    int nScale = 1;
    bool force = false;
    std::string card;
    int nIndex = 0;
    std::string file;
};

CLI::Validator ScaleCheck() {
    return CLI::Validator(
        [](std::string& value) {
            int n = 0;
            const bool bNumber = CLI::detail::lexical_cast(value, n);
            return bNumber && n >= 1 && n <= iconstrip::kMaxScale
                       ? std::string()
                       : "--scale takes a whole number from 1 to " +
                             std::to_string(iconstrip::kMaxScale) + ", not '" + value + "'";
        },
        "");
}

int RunIcon(const IconArguments& a, std::ostream& out) {
    const std::string path = WithSingleSaveExtension(a.file, ".png");
    if (!a.force && CFile::Exists(path)) {
        throw Refusal(path + " exists; use --force to replace it");
    }
    OpenedCard card(a.card, a.format);
    cli::WritePng(iconstrip::Make(card.Save(a.nIndex), a.nScale), path, true);
    out << path << '\n';
    return kExitDone;
}

Action BindIcon(CLI::App& command) {
    auto a = std::make_shared<IconArguments>();
    AddFormatOption(command, "--format", a->format);
    command.add_option("--scale", a->nScale)
        ->type_name("K")
        ->check(ScaleCheck())
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    command.add_flag("--force", a->force);
    AddFileOperand(command, "CARD", a->card);
    AddIndexOperand(command, a->nIndex);
    AddFileOperand(command, "FILE", a->file);
    return [a](std::ostream& out) { return RunIcon(*a, out); };
}

// The commands in the order the usage lists them. A new command is a row here and its bind
// function; the usage lines follow from both.
constexpr CommandSpec kCommands[] = {
    {"list", "the saves of CARD, one per line, or as JSON with --json", BindList},
    {"convert",
     "writes the saves of SRC into DST in another format; an existing DST is\n"
     "updated in place only with --force. Several SRC, or a DST that is a folder,\n"
     "need --to: each card goes into the folder DST under its own name with F's\n"
     "extension, then a summary line; exit status is the worst of the cards'",
     BindConvert},
    {"new",
     "creates CARD as an empty card file; an existing file is replaced only with\n"
     "--force",
     BindNew},
    {"copy",
     "copies save N of SRC onto the card DST, unless DST is full or holds the same\n"
     "save (product code and title)",
     BindCopy},
    {"move", "as copy, then deletes save N from SRC; DST is written first, SRC after it", BindMove},
    {"delete", "deletes save N of CARD", BindDelete},
    {"clear", "deletes every save of CARD", BindClear},
    {"undelete",
     "restores save N of CARD, which the console deleted, when every block it needs\n"
     "is still free",
     BindUndelete},
    {"check",
     "reports what is wrong with CARD, one line each: check bytes, chains, blocks\n"
     "claimed twice or by nobody, size fields, the DexDrive header, the file's length;\n"
     "exit 1 when it finds anything",
     BindCheck},
    {"export", "writes save N of CARD into FILE as a single save (.mcs)", BindExport},
    {"import",
     "adds the single save in FILE to CARD, unless CARD is full or holds the same\n"
     "save",
     BindImport},
    {"icon",
     "writes the icon frames of save N of CARD side by side into FILE as a PNG,\n"
     "each pixel repeated K times across and down",
     BindIcon},
};

// The tool's command line: the commands with their options, and what each one does.
class CommandLine {
public:
    CommandLine() : m_tool("", kProgram) {
        m_tool.require_subcommand(0, 1);
        m_tool.add_flag("--version", m_version);
        for (const CommandSpec& spec : kCommands) {
            CLI::App* command = m_tool.add_subcommand(spec.name, spec.description);
            m_actions.emplace_back(command, spec.bind(*command));
        }
    }

    // Reads the words and runs the command they name. Throws CLI::ParseError or UsageError
    // for a wrong command line, and whatever the command throws.
    int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
        RefuseLooseWords(args);
        // CLI11 takes the words from the back.
        std::vector<std::string> words(args.rbegin(), args.rend());
        m_tool.parse(words);
        const std::vector<CLI::App*> given = m_tool.get_subcommands();
        if (m_version) {
            if (!given.empty()) {
                throw UsageError("--version takes no arguments");
            }
            out << kProgram << ' ' << QUILLBOX_VERSION << '\n';
            return kExitDone;
        }
        if (given.empty()) {
            throw UsageError("no command given");
        }
        const auto it = std::find_if(m_actions.begin(), m_actions.end(),
                                     [&](const auto& entry) { return entry.first == given[0]; });
        return it->second(out, err);
    }

    // Whether -h or --help stood among the words read, for the tool or for its command.
    bool HelpAsked() const {
        if (m_tool.get_help_ptr()->count() != 0) {
            return true;
        }
        return std::any_of(m_actions.begin(), m_actions.end(), [](const auto& entry) {
            return entry.first->get_help_ptr()->count() != 0;
        });
    }

    std::string Usage() const {
        std::string s = "Usage:\n";
        std::size_t width = 0;
        for (const auto& [command, action] : m_actions) {
            s += std::string("  ") + kProgram + ' ' + Synopsis(*command) + '\n';
            width = std::max(width, command->get_name().size() + 2);
        }
        s += std::string("  ") + kProgram + " --help | --version\n\n";
        for (const auto& [command, action] : m_actions) {
            const std::string name = command->get_name();
            s += name + std::string(width - name.size(), ' ');
            for (const char c : command->get_description()) {
                s += c == '\n' ? '\n' + std::string(width, ' ') : std::string(1, c);
            }
            s += '\n';
        }
        return s + '\n' + kUsageNotes;
    }

private:
    // Before "--", a flag takes no value and every word that starts with "-" is an option.
    // CLI11 would read "--force=true" and "--force=" as "--force", and "-1" as an operand.
    void RefuseLooseWords(const std::vector<std::string>& args) const {
        for (const std::string& word : args) {
            if (word == "--") {
                return;
            }
            if (word.size() > 1 && word[0] == '-' &&
                std::isdigit(static_cast<unsigned char>(word[1])) != 0) {
                throw UsageError("unknown option " + word);
            }
            const auto eq = word.find('=');
            if (word.rfind("--", 0) == 0 && eq != std::string::npos &&
                IsFlag(word.substr(2, eq - 2))) {
                throw UsageError(word.substr(0, eq) + " takes no value");
            }
        }
    }

    bool IsFlag(const std::string& longName) const {
        const auto hasFlag = [&](const CLI::App& app) {
            const auto options = app.get_options();
            return std::any_of(options.begin(), options.end(), [&](const CLI::Option* opt) {
                return opt->get_expected_max() == 0 && opt->check_lname(longName);
            });
        };
        return hasFlag(m_tool) ||
               std::any_of(m_actions.begin(), m_actions.end(),
                           [&](const auto& entry) { return hasFlag(*entry.first); });
    }

    // "list [--format F] [--json] CARD": the options, then the operands, each in the order
    // they were added.
    static std::string Synopsis(const CLI::App& command) {
        std::string options;
        std::string operands;
        for (const CLI::Option* opt : command.get_options()) {
            if (opt == command.get_help_ptr()) {
                continue;
            }
            if (opt->get_positional()) {
                operands +=
                    ' ' + (opt->get_expected_max() > 1 ? opt->get_type_name() : opt->get_name());
            } else if (opt->get_expected_max() == 0) {
                options += " [" + opt->get_name() + ']';
            } else {
                options += " [" + opt->get_name() + ' ' + opt->get_type_name() + ']';
            }
        }
        return command.get_name() + options + operands;
    }

    CLI::App m_tool;
    bool m_version = false;
    std::vector<std::pair<const CLI::App*, Action>> m_actions;
};

} // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CommandLine commandLine;
    try {
        return commandLine.Run(args, out, err);
    } catch (const CLI::ParseError& e) {
        // Asking for help gets it, even beside a wrong value or a missing operand: CLI11's own
        // CallForHelp comes only once the values have passed their checks.
        if (commandLine.HelpAsked()) {
            out << commandLine.Usage();
            return kExitDone;
        }
        err << e.what() << "\n\n" << commandLine.Usage();
        return kExitUsage;
    } catch (const UsageError& e) {
        err << e.what() << "\n\n" << commandLine.Usage();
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
    } catch (const std::bad_alloc&) {
        // Where a file was being read or written, the error above named it; this is the rest.
        err << "Not enough memory to finish this command\n";
        return kExitFileError;
    }
}
