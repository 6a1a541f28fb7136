#pragma once

#include <iostream>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

// What quillbox-card returns to its caller.
inline constexpr int kExitDone = 0;
inline constexpr int kExitRefused = 1;   // a rule of the program says no; nothing was written
inline constexpr int kExitUsage = 2;     // the command line is wrong; the reason is on err
inline constexpr int kExitFileError = 3; // a file could not be read or written

// Runs one quillbox-card command. args is the command line without the program name:
// {"list", "--json", "card.mcd"}. Results go to out, messages to err, and a card operand of "-"
// is read from in; the return value is the exit code.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           std::istream& in = std::cin);
