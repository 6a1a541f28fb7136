#pragma once

#include <cstdint>
#include <span>
#include <string>

// Writes bytes as the whole content of the file path names, through CSafeFile: the file is
// replaced only once the new content is complete on disk, so a failure leaves it as it was.
// Unless bReplace, an existing file is refused, with a CFileException for EEXIST, and left
// alone. Every failure throws CFileException naming path.
void WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes, bool bReplace);
