#pragma once

#include "cardfile/CMemCard.h"
#include "cardfile/CardFormat.h"
#include "platform/CFileException.h"
#include "platform/CardFileLock.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>

// How the commands reach the cards and files their operands name: a card file read to be
// changed and written back, a card read from a file or from standard input, and results sent to
// standard output.
namespace cli {

// How messages name standard input and output.
inline constexpr const char kStandardInputName[] = "standard input";
inline constexpr const char kStandardOutputName[] = "standard output";

// A folder of the tool's own under the system's temporary folder, removed with what it holds
// when this object goes. Throws CFileException when it cannot be made.
class ScratchFolder {
public:
    ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder();

    std::string File(const std::string& name) const { return m_strPath + '/' + name; }

private:
    std::string m_strPath;
};

// Standard input read to its end into a scratch file, which the loader and the check read as
// any card file: the one routine that decides a card file's container decides it here too, and
// the file's name gives it no container. Throws CFileException when standard input is a
// terminal or cannot be read, or the copy cannot be written.
class StandardInputCopy {
public:
    explicit StandardInputCopy(std::istream& in);

    const std::string& Path() const { return m_strPath; }

private:
    ScratchFolder m_folder;
    std::string m_strPath;
};

// A card read to be looked at or written elsewhere: from the file the operand names, or from
// standard input for "-". Errors as CMemCard::Open, standard input's naming it.
class ReadCard {
public:
    ReadCard(const std::string& operand, std::optional<CardFormat> format, std::istream& in);

    bool FromStandardInput() const { return m_pCopy != nullptr; }

    // How messages name the card: its path as the user gave it, or "standard input".
    const std::string& Shown() const { return m_strShown; }

    // What the loader found out about the card (its content overruled its name, it is short),
    // on a line of its own; nothing when it found nothing.
    void TellLoadNote(std::ostream& err) const;

    CMemCard card;

private:
    std::string m_strShown;
    // Kept while the card is: a file the card is written into is never taken for its own.
    std::unique_ptr<StandardInputCopy> m_pCopy;
};

// A card file read to be changed and written back into itself. Its operand is never "-". The
// file stays locked against other runs of the tool and the window's saves from before it is read
// until the card is gone (CCardFileLock).
class OpenedCard {
public:
    // What the loader found out about the file (its content overruled its name, it is short, an
    // interrupted save left its old contents beside it) is told on err.
    OpenedCard(const std::string& path, std::optional<CardFormat> format, std::ostream& err);

    // The same for a file that `lock` already holds, with the other files of the command.
    OpenedCard(const std::string& path, std::optional<CardFormat> format, const CCardFileLock& lock,
               std::ostream& err);

    // The path to lock for a card operand: the file the card is read from.
    static std::string LockPath(const std::string& path);

    // Writes the card into the file it was read from, in the container it was read as, and says
    // so on out. Refused, writing nothing, when another program (an emulator, which takes no
    // lock) changed the file since it was read.
    void WriteBack(std::ostream& out);

    // The save that list entry nIndex shows; Refusal when the card lists none there.
    CMemRecord& Save(int nIndex);

    const std::string& Path() const { return m_strPath; }

    CMemCard card;

private:
    void TellNote(std::ostream& err) const;

    std::optional<CCardFileLock> m_lock; // when the card holds its own
    std::string m_strPath;               // as the user named it
};

// Sends bytes to standard output as they are, or throws CFileException naming it. Refused with
// UsageError when standard output is the tool's own and a terminal: a card or a picture there
// only garbles the screen.
void WriteStandardOutput(std::span<const std::uint8_t> bytes, std::ostream& out);

// Refused with UsageError before anything is read or written when out is the tool's own standard
// output and a terminal.
void RefuseTerminalOutput(const std::ostream& out);

// The same error about standard input, for one met reading its scratch copy: the copy's name
// means nothing to the user.
CFileException AsStandardInput(const CFileException& e);

// The bytes of a file, for standard output. Throws CFileException.
std::vector<std::uint8_t> FileBytes(const std::string& path);

} // namespace cli
