#pragma once

#include <stdexcept>
#include <string>

namespace cli {

// A command line the tool cannot run: one line naming what is wrong, after which the user is
// pointed to the usage of the command it concerns, or to the whole usage when it concerns the
// tool itself (no command, an unknown one, an option that stands before the command).
class UsageError : public std::runtime_error {
public:
    enum class Scope { Command, Tool };

    explicit UsageError(const std::string& what, Scope scope = Scope::Command)
        : std::runtime_error(what), m_scope(scope) {}

    Scope GetScope() const { return m_scope; }

private:
    Scope m_scope;
};

// A rule of the program says no; nothing was written.
class Refusal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace cli
