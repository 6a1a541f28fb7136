// convert [--from F] [--to F] [--force] SRC DST
// convert --to F [--from F] [--force] SRC... DIR

#include "cardfile/SaveTransfer.h"
#include "cli/Arguments.h"
#include "cli/CardOperands.h"
#include "cli/Command.h"
#include "cli/Errors.h"
#include "cli/RunCli.h"
#include "platform/CFile.h"
#include "platform/CFileException.h"
#include "platform/CardFileLock.h"

#include <CLI/CLI.hpp>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <set>

namespace cli {

namespace {

struct ConvertArguments {
    std::optional<CardFormat> from;
    std::optional<CardFormat> to;
    bool force = false;
    std::vector<std::string> operands; // SRC..., then DST
    std::vector<std::string> srcs;
    std::string dst;
};

// A Memory Library file holds only saves in use; the others are not carried over, and the user
// hears of it (the window asks first, a script is told).
void TellLeftOut(const CMemCard& card, const std::string& shown, std::ostream& err) {
    const int nLeft = card.CountDroppedBy(kFormatMLB);
    if (nLeft > 0) {
        err << shown << ": " << nLeft << (nLeft == 1 ? " save is" : " saves are")
            << " left out: a Memory Library file keeps only saves in use (undelete restores "
               "one the console deleted)\n";
    }
}

// Converts the card in src into dst, the format's extension added to a dst with no ".", or onto
// standard output for a dst of "-". Throws Refusal for what convert refuses and the loader's and
// writer's exceptions; returns the path written, nothing for standard output.
std::optional<std::string> ConvertCard(const ConvertArguments& a, const std::string& src,
                                       const std::string& dst, const Io& io) {
    // Read first: the format the source is read in is the one its content may have overruled,
    // and the same checks follow from it as in the window, where the card is open already.
    ReadCard source(src, a.from, io.in);
    CMemCard& card = source.card;
    const CardFormat from = card.m_nFormat;
    const CardFormat to = FormatToWrite(a.to, dst);

    if (const char* pszRefusal = savetransfer::RefusalOfConvert(from, to)) {
        throw Refusal(pszRefusal);
    }

    // What the loader found matters from here on, where the card is written.
    source.TellLoadNote(io.err);
    const bool bOut = IsStandardStream(dst);
    const std::string target =
        bOut ? dst : WithExtension(dst, GetCardFormatInfo(to).convertExtension);
    // Writing the source into itself in another layout would leave it half one, half the other,
    // whatever names the two paths go by.
    if (!bOut && !source.FromStandardInput() && CFile::SameFile(src, target)) {
        throw Refusal(target + " is the file " + src + " itself; convert writes another file");
    }
    // Writing into an existing file merges into it rather than replacing it, which is what
    // the window does once the user agreed to overwrite; a script has to ask for it.
    const std::string exists = target + " exists; use --force to write into it";
    if (!bOut && !a.force && CFile::Exists(target)) {
        throw Refusal(exists);
    }
    // What a short card lacks converts into zeros, that is, into nothing: a script would not
    // notice unless it asks for it.
    if (!a.force && card.m_nMissingBytes > 0) {
        throw Refusal(source.Shown() + " is incomplete; use --force to convert what it holds");
    }
    // Nor would it notice that the bytes behind the card are left out.
    if (!a.force && card.m_nExtraBytes > 0) {
        throw Refusal(source.Shown() +
                      " holds more than a complete card; use --force to convert the card alone");
    }
    if (to == kFormatMLB) {
        TellLeftOut(card, source.Shown(), io.err);
    }

    if (bOut) {
        // The writers write files: the card is made in one of the tool's own, then sent on.
        const ScratchFolder scratch;
        const std::string made = scratch.File("converted");
        card.CreateFile(made, to);
        WriteStandardOutput(FileBytes(WriterTargetPath(made, to)), io.out);
        return std::nullopt;
    }
    if (a.force) {
        // Written into as the window writes into its own card: under the lock.
        const CCardFileLock lock({target});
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
                   const Io& io) {
    try {
        io.out << *ConvertCard(a, src, dst, io) << '\n';
        return kExitDone;
    } catch (const Refusal& e) {
        io.err << src << ": " << e.what() << '\n';
        return kExitRefused;
    } catch (const CCardCapacityError& e) {
        io.err << src << ": " << e.what() << '\n';
        return kExitRefused;
    } catch (const CFileException& e) {
        io.err << src << ": " << e.what() << '\n';
        return kExitFileError;
    } catch (const std::bad_alloc&) {
        io.err << src << ": Not enough memory to convert this card\n";
        return kExitFileError;
    }
}

std::string CardCount(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " card" : " cards");
}

// Each card into DIR under its own name, the extension of the format in place of its own. A
// name written earlier in the run is refused even with --force: two sources of one name would
// otherwise leave only the second's saves, merged into the first's.
int RunConvertBatch(const ConvertArguments& a, const Io& io) {
    if (std::any_of(a.srcs.begin(), a.srcs.end(), IsStandardStream)) {
        throw UsageError("a card from standard input has no name to take into a folder; "
                         "name the file DST instead");
    }
    if (!a.to) {
        throw UsageError("convert into a folder needs --to F");
    }
    if (!IsFolder(a.dst)) {
        io.err << a.dst << " is not a folder; convert writes several cards into an existing one\n";
        return kExitFileError;
    }
    const std::string folder = a.dst.back() == '/' ? a.dst : a.dst + '/';
    const char* extension = GetCardFormatInfo(*a.to).convertExtension;
    // Counting through a pipe or into a file would only fill a log; on a terminal it shows a
    // long run moving.
    const bool progress = &io.err == &std::cerr && a.srcs.size() > 5 && isatty(STDERR_FILENO) == 1;

    std::set<std::string> written;
    std::size_t converted = 0;
    std::size_t refused = 0;
    std::size_t failed = 0;
    int worst = kExitDone;
    for (std::size_t k = 0; k < a.srcs.size(); ++k) {
        const std::string& src = a.srcs[k];
        if (progress) {
            io.err << '[' << k + 1 << '/' << a.srcs.size() << "] " << src << '\n';
        }
        const std::string target = folder + FileStem(src) + extension;
        int code = kExitRefused;
        if (written.count(target) != 0) {
            io.err << src << ": " << target << " was written from another card in this run\n";
        } else {
            code = ConvertInBatch(a, src, target, io);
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
    io.out << "converted " << converted << " of " << CardCount(a.srcs.size()) << "; " << refused
           << " refused, " << failed << " failed\n";
    return worst;
}

int RunConvert(ConvertArguments a, const Io& io) {
    if (a.operands.size() < 2) {
        throw UsageError(MissingOperands("convert", {"SRC", "DST"}, a.operands.size()));
    }
    a.dst = a.operands.back();
    a.srcs.assign(a.operands.begin(), a.operands.end() - 1);
    if (IsStandardStream(a.dst)) {
        if (a.srcs.size() > 1) {
            throw UsageError("standard output takes one card; convert several into a folder");
        }
        RefuseTerminalOutput(io.out);
    } else if (a.srcs.size() > 1 || IsFolder(a.dst)) {
        return RunConvertBatch(a, io);
    }
    if (const std::optional<std::string> written = ConvertCard(a, a.srcs.front(), a.dst, io)) {
        io.out << *written << '\n';
    }
    return kExitDone;
}

Action BindConvert(CLI::App& command) {
    auto a = std::make_shared<ConvertArguments>();
    AddFormatOption(command, "--from", a->from);
    AddFormatOption(command, "--to", a->to);
    command.add_flag("--force", a->force);
    // One list of operands, the last of them DST: in CLI11 a list operand before DST would take
    // DST's word too. The usage shows the list by its type name.
    AddFileOperands(command, "SRC", "SRC... DST", a->operands, Dash::Stream);
    return [a](const Io& io) { return RunConvert(*a, io); };
}

} // namespace

const CommandSpec kConvertCommand = {
    "convert",
    "writes the saves of SRC into DST in another format; an existing DST is\n"
    "updated in place only with --force. Several SRC, or a DST that is a folder,\n"
    "need --to: each card goes into the folder DST under its own name with F's\n"
    "extension, then a summary line; exit status is the worst of the cards'",
    BindConvert};

} // namespace cli
