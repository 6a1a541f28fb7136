#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// A file as it stood when looked at: which file it is, its length, when it was last written and a
// hash of all its bytes. Comparing two tells whether someone changed the file in between.
struct FileState {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t mtimeSec = 0;
    std::int64_t mtimeNsec = 0;
    std::uint64_t contentHash = 0;

    // The same length, written at the same moment, with the same bytes; which file holds them,
    // and so whether it was replaced by a copy, does not matter.
    bool SameContent(const FileState& other) const {
        return size == other.size && mtimeSec == other.mtimeSec && mtimeNsec == other.mtimeNsec &&
               contentHash == other.contentHash;
    }
    bool SameFile(const FileState& other) const {
        return device == other.device && inode == other.inode;
    }
};

// An open file, read and written at explicit offsets. Others may read and write the file while
// it is open: nothing is locked. Only regular files are opened: a pipe, a device or a folder is
// refused with CFileException, without waiting for a pipe's other end. Every failure throws
// CFileException with the path, what was being done and the system's reason.
class CFile {
public:
    enum class Mode {
        Read,             // an existing file, for reading
        CreateOrTruncate, // created, or emptied when it exists, for writing
        WriteExisting,    // an existing file, for writing, its content kept
        CreateNew,        // created for writing, and reading back; fails when the path exists
        ReadWrite,        // an existing file, for reading and writing, its content kept
    };

    CFile() = default;
    CFile(const std::string& path, Mode mode) { Open(path, mode); }
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    ~CFile(); // closes the file, if still open, without reporting errors

    // Opens path. Errors name reportAs when given: a temporary file stands in for the file
    // the user knows. A mode that creates the file never creates it through a symbolic link
    // that names no file: the error gives kLinkToMissingFile as the reason.
    void Open(const std::string& path, Mode mode, const std::string& reportAs = {});

    // Opens a new, empty file for reading and writing that lives in memory only: it has no name
    // in any folder and is gone once closed. Errors name reportAs.
    void OpenInMemory(const std::string& reportAs);

    // Opens a new, empty file for reading and writing that has no name yet, in folder and so on
    // its disk: nothing of it is left behind should the program end before Link names it.
    // Returns false, with nothing open, where the file system or the system cannot make such a
    // file. Errors name reportAs.
    bool OpenUnnamed(const std::string& folder, const std::string& reportAs);

    // Gives the file opened by OpenUnnamed the name path, in the folder it was made in. Fails
    // with EEXIST when path exists, or is a symbolic link: nothing is replaced, and no link is
    // followed.
    void Link(const std::string& path);

    bool IsOpen() const { return m_fd >= 0; }

    std::uint64_t GetLength();

    // The file's state now: its bytes are read from the start to the end to hash them. The
    // position stays where it was.
    FileState GetState();

    // The same but for the content hash, which is left 0: only the system's record of the open
    // file is asked. For a reader that hashes the bytes it reads anyway (ContentHash gives the
    // same value GetState does) or hashes them later.
    FileState GetStateUnhashed();

    // The same for a file known to hold exactly content, which is hashed instead of read: only
    // the system's record of the open file is asked, which it always has, so unlike every other
    // operation this one is not a place for an injected failure. Empty if the system fails.
    std::optional<FileState> GetState(std::span<const std::uint8_t> content) const;

    // The position of the next read or write. It may lie beyond the end: a write there extends
    // the file, and the gap reads as zero bytes.
    void Seek(std::uint64_t offset);
    std::uint64_t GetPosition() const { return m_nPos; }

    // Reads up to buffer.size() bytes at the position and moves past them. Returns the number
    // read, which is smaller only where the file ends.
    std::size_t Read(std::span<std::uint8_t> buffer);

    // The same for bytes that go to several places: the bytes at the position fill parts one
    // after the other, in as few system calls as the system allows (one, as a rule). Returns the
    // number read over all parts.
    std::size_t Read(std::span<const std::span<std::uint8_t>> parts);

    // Writes all of bytes at the position and moves past them.
    void Write(std::span<const std::uint8_t> bytes);

    void SetLength(std::uint64_t length);

    // The permission bits (as in chmod). Set them after the owner: a change of owner clears the
    // set-user-ID and set-group-ID bits.
    void SetPermissions(unsigned mode);

    // The owning user and group (as in chown). When the file has them already the system is not
    // asked, so this cannot fail.
    void SetOwner(unsigned uid, unsigned gid);

    // Waits until what was written is on the disk.
    void Flush();

    void Close();

    // Whether a file (or folder) of that name exists; a symbolic link counts by what it names.
    static bool Exists(const std::string& path);

    static void Remove(const std::string& path);

    // Whether both paths name one existing file, links followed: the same device and inode.
    // False when either does not exist or cannot be looked at.
    static bool SameFile(const std::string& a, const std::string& b);

    // Whether path names the file that state was taken of (links followed), whatever it holds
    // now.
    static bool Names(const std::string& path, const FileState& state);

    // path made absolute: a relative one is put after the current folder, and "." parts and
    // doubled slashes are dropped. ".." parts stay, since after a symbolic link they lead
    // elsewhere than the text says. path itself when the current folder cannot be told.
    static std::string AbsolutePath(const std::string& path);

private:
    [[noreturn]] void Fail(const char* operation, int osError) const;
    void CheckFault(const char* operation) const;
    void RequireOpen(const char* operation) const;
    static std::string FdPath(int fd); // the open file by a name that /proc gives it

    int m_fd = -1;
    std::string m_strPath; // the name used in error reports
    std::uint64_t m_nPos = 0;
};
