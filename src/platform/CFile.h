#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// An open file, read and written at explicit offsets. Others may read and write the file while
// it is open: nothing is locked. Every failure throws CFileException with the path, what was
// being done and the system's reason.
class CFile {
public:
    enum class Mode {
        Read,             // an existing file, for reading
        CreateOrTruncate, // created, or emptied when it exists, for writing
        WriteExisting,    // an existing file, for writing, its content kept
        CreateNew,        // created for writing; fails when the path exists
        ReadWrite,        // an existing file, for reading and writing, its content kept
    };

    CFile() = default;
    CFile(const std::string& path, Mode mode) { Open(path, mode); }
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    ~CFile(); // closes the file, if still open, without reporting errors

    // Opens path. Errors name reportAs when given: a temporary file stands in for the file
    // the user knows.
    void Open(const std::string& path, Mode mode, const std::string& reportAs = {});

    // Opens a new, empty file for reading and writing that lives in memory only: it has no name
    // in any folder and is gone once closed. Errors name reportAs.
    void OpenInMemory(const std::string& reportAs);
    bool IsOpen() const { return m_fd >= 0; }

    std::uint64_t GetLength();

    // The position of the next read or write. It may lie beyond the end: a write there extends
    // the file, and the gap reads as zero bytes.
    void Seek(std::uint64_t offset);
    std::uint64_t GetPosition() const { return m_nPos; }

    // Reads up to buffer.size() bytes at the position and moves past them. Returns the number
    // read, which is smaller only where the file ends.
    std::size_t Read(std::span<std::uint8_t> buffer);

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

private:
    [[noreturn]] void Fail(const char* operation, int osError) const;
    void CheckFault(const char* operation) const;
    void RequireOpen(const char* operation) const;

    int m_fd = -1;
    std::string m_strPath; // the name used in error reports
    std::uint64_t m_nPos = 0;
};
