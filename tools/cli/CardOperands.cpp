/*
 * Brings cards in from files or standard input and sends results back out. ReadCard loads a card
 * for looking at, going through a scratch copy when the operand is "-". OpenedCard is for changes:
 * the lock comes first, then the read, then edits through Save, and WriteBack last. Wrong use of a
 * terminal throws UsageError, a request the card cannot meet throws Refusal, and failed input or
 * output throws CFileException.
 */
#include "cli/CardOperands.h"

#include "cli/Arguments.h"
#include "cli/Errors.h"
#include "platform/CFile.h"
#include "platform/CFileException.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <vector>

namespace cli {

namespace {

// The same file, named so that a writer takes the name as it stands: a writer puts its
// extension on a path with no "." anywhere, and "./" before the file name gives it one without
// naming another file.
std::string OwnFilePath(const std::string& path) {
    if (!PathHasNoDot(path)) {
        return path;
    }
    const std::size_t slash = path.rfind('/');
    // For "cards/one" the slash is at 5 and the name starts at 6, giving "cards/./one"; "one" has
    // no slash and gives "./one".
    const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, name) + "./" + path.substr(name);
}

// A message of the loader about the scratch copy, about standard input instead: the copy's
// name means nothing to the user.
std::string AboutStandardInput(std::string text, const std::string& copy) {
    // Only a path at the very start is replaced; other text comes back unchanged.
    if (text.compare(0, copy.size(), copy) == 0) {
        text.replace(0, copy.size(), kStandardInputName);
    }
    return text;
}

} // namespace

ScratchFolder::ScratchFolder() {
    std::error_code ec;
    std::string templ = std::filesystem::temp_directory_path(ec).string() + "/quillbox-card-XXXXXX";
    if (mkdtemp(templ.data()) == nullptr) {
        throw CFileException(templ, "create", errno);
    }
    m_strPath = templ;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(m_strPath, ec);
}

// m_folder is declared before m_strPath and so exists when File is called. If the body throws,
// m_folder is still destroyed and takes the partial copy with it.
StandardInputCopy::StandardInputCopy(std::istream& in)
    : m_strPath(m_folder.File("standard-input")) {
    // Comparing addresses limits the terminal test to the process's own input; another stream
    // passed in, such as a string stream, is read whatever descriptor 0 is.
    if (&in == &std::cin && isatty(STDIN_FILENO) == 1) {
        throw UsageError("standard input is a terminal, not a card; send one through a pipe");
    }
    CFile copy(m_strPath, CFile::Mode::CreateNew);
    std::array<char, 65536> buffer{};
    while (in) {
        in.read(buffer.data(), buffer.size());
        // The last read usually comes up short and fails the stream, yet its bytes count and must
        // be written before the loop tests the stream again. For 70000 bytes the reads give 65536
        // and then 4464.
        const auto got = static_cast<std::size_t>(in.gcount());
        copy.Write({reinterpret_cast<const std::uint8_t*>(buffer.data()), got});
    }
    // Reaching the end also sets the fail bit, so only the bad bit tells a broken stream from a
    // finished one.
    if (in.bad()) {
        throw CFileException(kStandardInputName, "read", "the stream failed");
    }
    copy.Close();
}

ReadCard::ReadCard(const std::string& operand, std::optional<CardFormat> format, std::istream& in)
    : m_strShown(operand) {
    if (!IsStandardStream(operand)) {
        card.Open(operand, format);
        return;
    }
    m_strShown = kStandardInputName;
    m_pCopy = std::make_unique<StandardInputCopy>(in);
    try {
        card.Open(m_pCopy->Path(), format);
    } catch (const CFileException& e) {
        throw AsStandardInput(e);
    }
    // Standard input has no name for its content to overrule.
    card.m_namedFormat.reset();
}

void ReadCard::TellLoadNote(std::ostream& err) const {
    std::string note = card.LoadNote();
    if (m_pCopy) {
        note = AboutStandardInput(note, m_pCopy->Path());
    }
    if (!note.empty()) {
        err << note << '\n';
    }
}

// The lock is taken in the initialiser list, before the body reads the file, so what is read
// cannot be outdated by another holder of the lock. LockPath and Open get the same spelling of the
// path from OwnFilePath.
OpenedCard::OpenedCard(const std::string& path, std::optional<CardFormat> format, std::ostream& err)
    : m_lock(std::in_place, std::vector<std::string>{LockPath(path)}), m_strPath(path) {
    card.Open(OwnFilePath(path), format);
    TellNote(err);
}

// m_lock stays empty here. The caller's lock must therefore be held until after WriteBack; the
// parameter only makes the caller show that it has one.
OpenedCard::OpenedCard(const std::string& path, std::optional<CardFormat> format,
                       const CCardFileLock& /*lock*/, std::ostream& err)
    : m_strPath(path) {
    card.Open(OwnFilePath(path), format);
    TellNote(err);
}

void OpenedCard::TellNote(std::ostream& err) const {
    const std::string note = card.LoadNote();
    if (!note.empty()) {
        err << note << '\n';
    }
}

std::string OpenedCard::LockPath(const std::string& path) {
    return OwnFilePath(path);
}

void OpenedCard::WriteBack(std::ostream& out) {
    // Under the lock no run of the tool can have written the file; something else did, and what
    // it wrote would be lost.
    if (card.ChangedSinceRead()) {
        throw Refusal(m_strPath +
                      " was changed by another program since it was read; nothing was written "
                      "into it");
    }
    // The card goes back under the name and format it holds itself, while the line printed uses
    // m_strPath, without any "./" that OwnFilePath added.
    card.SaveFile(card.m_strFileName, card.m_nFormat);
    out << m_strPath << '\n';
}

CMemRecord& OpenedCard::Save(int nIndex) {
    // Null means no such entry and ends in a Refusal that gives the count, such as "a.mcd has no
    // save 5 (it lists 3 saves)", so callers need no null check.
    CMemRecord* pSave = card.LiveRecord(nIndex);
    if (pSave == nullptr) {
        const int nSaves = card.CountLiveRecords();
        throw Refusal(m_strPath + " has no save " + std::to_string(nIndex) + " (it lists " +
                      std::to_string(nSaves) + (nSaves == 1 ? " save)" : " saves)"));
    }
    return *pSave;
}

void RefuseTerminalOutput(const std::ostream& out) {
    if (&out == &std::cout && isatty(STDOUT_FILENO) == 1) {
        throw UsageError("standard output is a terminal; send the file through a pipe or into a "
                         "file");
    }
}

void WriteStandardOutput(std::span<const std::uint8_t> bytes, std::ostream& out) {
    RefuseTerminalOutput(out);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Flushing pushes buffered bytes out now, so that a full disk or a closed pipe shows in the
    // test below and not after success was assumed.
    out.flush();
    if (!out) {
        throw CFileException(kStandardOutputName, "write", "the stream failed");
    }
}

CFileException AsStandardInput(const CFileException& e) {
    // Only the name changes; operation and reason are carried over. The note is not part of the
    // constructor's arguments and has to be copied separately.
    CFileException shown(kStandardInputName, e.Operation(), e.Reason());
    if (!e.Note().empty()) {
        shown.AddNote(e.Note());
    }
    return shown;
}

std::vector<std::uint8_t> FileBytes(const std::string& path) {
    CFile file(path, CFile::Mode::Read);
    std::vector<std::uint8_t> bytes(file.GetLength());
    // Read may return fewer bytes than the length asked for, so the vector is cut to what arrived
    // and no zero padding reaches the output.
    bytes.resize(file.Read(bytes));
    return bytes;
}

} // namespace cli
