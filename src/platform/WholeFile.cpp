/*
 * Refuses an existing target before anything is opened, then writes through CSafeFile and commits
 * last: a failed Write never reaches Commit.
 */
#include "platform/WholeFile.h"

#include "platform/CFile.h"
#include "platform/CFileException.h"
#include "platform/CSafeFile.h"

#include <cerrno>

void WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes, bool bReplace) {
    if (!bReplace && CFile::Exists(path)) {
        throw CFileException(path, "create", EEXIST);
    }
    CSafeFile out(path, CSafeFile::Start::Empty);
    out.File().Write(bytes);
    out.Commit();
}
