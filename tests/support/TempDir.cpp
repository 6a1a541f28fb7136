/*
 * Gives tests throwaway folders and whole-file reads and writes. A TempDir owns its folder from
 * construction to destruction, and both constructors end in the same mkdtemp call. Setting up,
 * listing, reading and writing report failure by throwing, while removal and the checks for a
 * folder's presence use error codes.
 */
#include "TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace testsupport {

TempDir::TempDir() : TempDir(std::filesystem::temp_directory_path()) {}

TempDir::TempDir(const std::filesystem::path& base) {
    // mkdtemp replaces the six X's in place, so it needs this writable string. It creates only the
    // last folder of the path; base must exist.
    std::string templ = (base / "quillbox-test-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    m_path = templ;
}

TempDir::~TempDir() {
    // With an error code remove_all does not throw on a file system error, which would end the
    // program from a destructor; a folder that cannot be removed stays behind.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::filesystem::path MemoryTempBase() {
    const std::filesystem::path shm = "/dev/shm";
    std::error_code ec;
    if (std::filesystem::is_directory(shm, ec) && ::access(shm.c_str(), W_OK) == 0) {
        return shm;
    }
    return std::filesystem::temp_directory_path();
}

std::vector<std::string> TempDir::List() const {
    return ListFolder(m_path);
}

std::vector<std::string> ListFolder(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        names.push_back(e.path().filename().string());
    }
    // directory_iterator promises no order, so without the sort a comparison of lists could differ
    // between systems.
    std::sort(names.begin(), names.end());
    return names;
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // A file that did not open is caught here too, since the stream is then already in a failed
    // state.
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    // Opening at the end makes tellg give the file's size; the seek back must come before the
    // read. An empty file gives an empty vector.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    return bytes;
}

std::filesystem::path FixturesDir() {
    const std::filesystem::path dir = QUILLBOX_FIXTURES_DIR;
    std::error_code ec;
    return std::filesystem::is_directory(dir, ec) ? dir : std::filesystem::path();
}

} // namespace testsupport
