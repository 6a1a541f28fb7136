#pragma once

#include "platform/CFile.h"

#include <string>

// New contents for a file, built in a temporary file beside it and swapped in only once they
// are complete on disk. Until Commit succeeds the file keeps every byte it had; a temporary file
// that was not committed is removed when this object goes away.
//
// A symbolic link is written through: the file it names gets the new contents and the link
// stays a link. The replacement keeps the file's permission bits.
class CSafeFile {
public:
    // Finds the file that path names (following symbolic links) and starts the temporary file
    // in that file's folder: a byte-for-byte copy of the file when it exists, empty otherwise.
    // An existing file must be a regular file that may be opened for writing.
    explicit CSafeFile(const std::string& path);
    CSafeFile(const CSafeFile&) = delete;
    CSafeFile& operator=(const CSafeFile&) = delete;
    ~CSafeFile();

    // Whether the file existed, so that the temporary file started as its copy.
    bool TargetExisted() const { return m_bExisted; }

    // The temporary file, positioned at 0. Errors on it name the path given to the constructor.
    CFile& File() { return m_file; }

    // Flushes the temporary file to disk and renames it over the file.
    void Commit();

    // The file that the path names once links are followed.
    const std::string& TargetPath() const { return m_strTarget; }

private:
    void CreateTemporary();
    void CopyTarget();

    std::string m_strPath;   // as given; used in error reports
    std::string m_strTarget; // links followed
    std::string m_strTemp;   // empty until created
    bool m_bExisted = false;
    bool m_bCommitted = false;
    CFile m_file;
};
