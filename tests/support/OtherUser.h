#pragma once

#include <filesystem>
#include <functional>
#include <string>

// For tests of what a save does to files of other users and in folders one may not write. The
// tests run as root in CI, where every permission check passes; so the part under test runs in
// a child process that has become an ordinary user.
namespace testsupport {

// "nobody" and "nogroup" on Debian.
constexpr unsigned kOtherUid = 65534;
constexpr unsigned kOtherGid = 65534;

// Whether this process may become that user and hand files to it: only the superuser may.
bool CanActAsOtherUser();

// Runs action in a forked child that has become kOtherUid / kOtherGid with no other groups.
// Returns empty when action returned, the what() of an exception it threw, and otherwise how the
// child ended. The child does nothing else, so expectations belong in the parent.
std::string RunAsOtherUser(const std::function<void()>& action);

// Gives path to the user and group (as in chown, without following a link) and sets its
// permission bits.
void SetOwnerAndMode(const std::filesystem::path& path, unsigned uid, unsigned gid, unsigned mode);

} // namespace testsupport
