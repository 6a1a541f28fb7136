#pragma once

#include <exception>
#include <string>

// Why a new file is not made at a path: the path is a symbolic link that names no file. Made
// there, the file would appear wherever the link points, perhaps in another folder.
inline constexpr char kLinkToMissingFile[] = "it is a symbolic link to a missing file";

// A file operation that failed: which file, what was being done, and the system's reason.
class CFileException : public std::exception {
public:
    CFileException(std::string path, std::string operation, int osError);
    CFileException(std::string path, std::string operation, std::string reason);

    const std::string& Path() const { return m_strPath; }
    const std::string& Operation() const { return m_strOperation; }
    const std::string& Reason() const { return m_strReason; }
    int OsError() const { return m_nOsError; }

    // What became of the file after the failure, when that needs saying; empty otherwise.
    const std::string& Note() const { return m_strNote; }
    void AddNote(const std::string& note);

    // "Cannot <operation> <path>: <reason>", and "; <note>" after it when there is one.
    const char* what() const noexcept override { return m_strMessage.c_str(); }

private:
    std::string m_strPath;
    std::string m_strOperation;
    std::string m_strReason;
    int m_nOsError = 0;
    std::string m_strNote;
    std::string m_strMessage;
};
