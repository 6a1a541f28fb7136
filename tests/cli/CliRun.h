#pragma once

#include "cli/RunCli.h"

#include <sstream>
#include <string>
#include <vector>

// quillbox-card run in-process, for the command-line tests.
namespace clitest {

// What one run gave: the exit code and what it wrote to each stream.
struct Result {
    int code;
    std::string out;
    std::string err;
};

// A run whose standard input holds input, empty unless given: a test never waits on the
// terminal it was started from.
inline Result Cli(const std::vector<std::string>& args, const std::string& input = {}) {
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    const int code = RunCli(args, out, err, in);
    return {code, out.str(), err.str()};
}

} // namespace clitest
