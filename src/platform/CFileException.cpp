/*
 * Puts the message together at construction and extends it with each note, so what() only returns
 * stored text.
 */
#include "platform/CFileException.h"

#include <cstring>
#include <utility>

CFileException::CFileException(std::string path, std::string operation, int osError)
    : CFileException(std::move(path), std::move(operation), std::string(std::strerror(osError))) {
    m_nOsError = osError;
}

// The message reads the members, declared before it and so already set, because the parameters are
// moved-from by then.
CFileException::CFileException(std::string path, std::string operation, std::string reason)
    : m_strPath(std::move(path)), m_strOperation(std::move(operation)),
      m_strReason(std::move(reason)),
      m_strMessage("Cannot " + m_strOperation + " " + m_strPath + ": " + m_strReason) {}

void CFileException::AddNote(const std::string& note) {
    m_strNote = m_strNote.empty() ? note : m_strNote + "; " + note;
    m_strMessage += "; " + note;
}
