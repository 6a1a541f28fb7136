#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    // A fresh folder under base.
    explicit TempDir(const std::filesystem::path& base);
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    const std::filesystem::path& Path() const { return m_path; }
    std::string File(const std::string& name) const { return (m_path / name).string(); }

    // Names of the entries in the folder, sorted.
    std::vector<std::string> List() const;

private:
    std::filesystem::path m_path;
};

// A folder in memory (/dev/shm) when the system has one, else the temporary folder: for tests
// that write thousands of files, where every flush to a disk would cost.
std::filesystem::path MemoryTempBase();

// Names of the entries in a folder, sorted.
std::vector<std::string> ListFolder(const std::filesystem::path& folder);

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> ReadBytes(const std::string& path);

// The folder of real card files beside the repository, or empty when it is absent.
std::filesystem::path FixturesDir();

} // namespace testsupport
