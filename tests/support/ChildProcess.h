#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace testsupport {

// Runs action in a forked child and returns the text it returned, or nothing when the child has
// not ended within limit, which is then killed: for a command that must come back rather than
// wait for ever, so that a test of it fails instead of hanging. An exception that escapes action
// comes back as its what().
std::optional<std::string> RunInChildWithin(std::chrono::milliseconds limit,
                                            const std::function<std::string()>& action);

} // namespace testsupport
