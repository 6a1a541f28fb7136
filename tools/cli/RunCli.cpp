#include "cli/RunCli.h"

#include "cardfile/CMemCard.h"
#include "cli/Arguments.h"
#include "cli/Command.h"
#include "cli/Errors.h"
#include "cli/Usage.h"
#include "platform/CFileException.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <new>
#include <utility>

namespace {

using cli::UsageError;

// The words before "--": options stand only there.
std::vector<std::string> OptionWords(const std::vector<std::string>& args) {
    return {args.begin(), std::find(args.begin(), args.end(), "--")};
}

bool IsOption(const std::string& word) {
    return word.size() > 1 && word[0] == '-';
}

// "--format=mem" is the option --format.
std::string OptionName(const std::string& word) {
    return word.substr(0, word.find('='));
}

// The words CLI11 found no place for. It counts among them the first "--", which ends the
// options and is no word of the command's.
std::vector<std::string> Unplaced(const CLI::App& app) {
    std::vector<std::string> words = app.remaining();
    const auto mark = std::find(words.begin(), words.end(), "--");
    if (mark != words.end()) {
        words.erase(mark);
    }
    return words;
}

// The tool's command line: the commands with their options, and what each one does.
class CommandLine {
public:
    CommandLine() : m_tool("", cli::kProgram) {
        // Help is looked for before CLI11 reads the words, so that it is given even beside a
        // wrong value or a missing operand; the commands inherit no help option of CLI11's.
        m_tool.set_help_flag();
        // Words that fit nowhere are told by us, in our own words.
        m_tool.allow_extras();
        m_tool.require_subcommand(0, 1);
        m_tool.add_flag("--version", m_version);
        for (const cli::CommandSpec* spec : cli::Commands()) {
            CLI::App* command = m_tool.add_subcommand(spec->name, spec->description);
            command->allow_extras();
            m_commands.push_back(command);
            m_actions.push_back(spec->bind(*command));
        }
    }

    // The command the words name: the first word before "--" that is no option (the tool's own
    // options take no value). Null when that word names no command, or there is none.
    const CLI::App* Named(const std::vector<std::string>& args) const {
        for (const std::string& word : OptionWords(args)) {
            if (!IsOption(word)) {
                const auto it =
                    std::find_if(m_commands.begin(), m_commands.end(),
                                 [&](const CLI::App* c) { return c->get_name() == word; });
                return it == m_commands.end() ? nullptr : *it;
            }
        }
        return nullptr;
    }

    static bool HelpAsked(const std::vector<std::string>& args) {
        const std::vector<std::string> words = OptionWords(args);
        return std::any_of(words.begin(), words.end(),
                           [](const std::string& w) { return w == "-h" || w == "--help"; });
    }

    std::string Usage(const CLI::App* command) const {
        return command != nullptr ? cli::CommandUsage(*command) : cli::WholeUsage(m_commands);
    }

    // Reads the words and runs the command they name. Throws UsageError for a wrong command
    // line, and whatever the command throws.
    int Run(const std::vector<std::string>& args, const cli::Io& io) {
        const CLI::App* named = Named(args);
        RefuseLooseWords(args);
        RefuseMissingValue(args, named);
        // CLI11 takes the words from the back.
        std::vector<std::string> words(args.rbegin(), args.rend());
        m_tool.parse(words);

        const std::vector<CLI::App*> given = m_tool.get_subcommands();
        if (m_version) {
            if (!given.empty() || !Unplaced(m_tool).empty()) {
                throw UsageError("--version takes no arguments", UsageError::Scope::Tool);
            }
            io.out << cli::kProgram << ' ' << QUILLBOX_VERSION << '\n';
            return kExitDone;
        }
        for (const std::string& word : Unplaced(m_tool)) {
            if (IsOption(word)) {
                throw UsageError("unknown option " + OptionName(word), UsageError::Scope::Tool);
            }
            throw UsageError("unknown command '" + word + "'", UsageError::Scope::Tool);
        }
        if (given.empty()) {
            // CLI11 takes a command after "--" too, but no other word there as an option.
            throw UsageError(std::find(args.begin(), args.end(), "--") != args.end()
                                 ? "no command before --"
                                 : "no command given",
                             UsageError::Scope::Tool);
        }
        const CLI::App& command = *given[0];
        RefuseExtras(command);
        RefuseMissingOperands(command);
        const auto it = std::find(m_commands.begin(), m_commands.end(), &command);
        return m_actions[static_cast<std::size_t>(it - m_commands.begin())](io);
    }

private:
    // Before "--", a flag takes no value and every word that starts with "-" is an option.
    // CLI11 would read "--force=true" and "--force=" as "--force", and "-1" as an operand.
    void RefuseLooseWords(const std::vector<std::string>& args) const {
        for (const std::string& word : OptionWords(args)) {
            if (word.size() > 1 && word[0] == '-' &&
                std::isdigit(static_cast<unsigned char>(word[1])) != 0) {
                throw UsageError("unknown option " + word);
            }
            const auto eq = word.find('=');
            if (word.rfind("--", 0) == 0 && eq != std::string::npos &&
                (IsFlag(word.substr(2, eq - 2)) || word.substr(2, eq - 2) == "help")) {
                throw UsageError(word.substr(0, eq) + " takes no value");
            }
        }
    }

    bool IsFlag(const std::string& longName) const {
        const auto hasFlag = [&](const CLI::App& app) {
            const auto options = app.get_options();
            return std::any_of(options.begin(), options.end(), [&](const CLI::Option* opt) {
                return opt->get_expected_max() == 0 && opt->check_lname(longName);
            });
        };
        return hasFlag(m_tool) || std::any_of(m_commands.begin(), m_commands.end(),
                                              [&](const CLI::App* c) { return hasFlag(*c); });
    }

    // An option that wants a value as the last word: CLI11 takes whatever word follows as the
    // value, so only there can the value be missing.
    static void RefuseMissingValue(const std::vector<std::string>& args, const CLI::App* named) {
        if (named == nullptr || args.empty() || OptionWords(args).size() != args.size()) {
            return;
        }
        const CLI::Option* opt = named->get_option_no_throw(args.back());
        if (opt != nullptr && !opt->get_positional() && opt->get_expected_min() > 0) {
            throw UsageError(args.back() + " is missing its value " + opt->get_type_name());
        }
    }

    // Words CLI11 found no place for among the command's options and operands.
    void RefuseExtras(const CLI::App& command) const {
        for (const std::string& word : Unplaced(command)) {
            if (!IsOption(word)) {
                std::vector<std::string> names = cli::OperandNames(command);
                throw UsageError(command.get_name() + " takes only " + cli::JoinedList(names) +
                                 "; '" + word + "' is one too many");
            }
            const std::string name = OptionName(word);
            const bool bKnown =
                m_tool.get_option_no_throw(name) != nullptr ||
                std::any_of(m_commands.begin(), m_commands.end(), [&](const CLI::App* c) {
                    return c->get_option_no_throw(name) != nullptr;
                });
            throw UsageError(bKnown ? command.get_name() + " has no option " + name
                                    : "unknown option " + name);
        }
    }

    static void RefuseMissingOperands(const CLI::App& command) {
        std::size_t nGiven = 0;
        for (const CLI::Option* opt : command.get_options()) {
            if (!opt->get_positional()) {
                continue;
            }
            if (opt->count() == 0 && !cli::IsOptionalOperand(*opt)) {
                throw UsageError(
                    cli::MissingOperands(command.get_name(), cli::OperandNames(command), nGiven));
            }
            ++nGiven;
        }
    }

    CLI::App m_tool;
    bool m_version = false;
    std::vector<const CLI::App*> m_commands; // in the registry's order
    std::vector<cli::Action> m_actions;      // the same order
};

} // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           std::istream& in) {
    CommandLine commandLine;
    const CLI::App* named = commandLine.Named(args);
    if (CommandLine::HelpAsked(args)) {
        out << commandLine.Usage(named);
        return kExitDone;
    }
    try {
        return commandLine.Run(args, cli::Io{in, out, err});
    } catch (const UsageError& e) {
        const bool bTool = e.GetScope() == UsageError::Scope::Tool || named == nullptr;
        err << e.what() << "\nTry '" << cli::kProgram << ' '
            << (bTool ? std::string() : named->get_name() + ' ') << "--help'.\n";
        return kExitUsage;
    } catch (const CLI::ParseError& e) {
        // Every kind of word CLI11 refuses is told above in our words; this is a safety net.
        err << e.what() << "\nTry '" << cli::kProgram << " --help'.\n";
        return kExitUsage;
    } catch (const CNotACardError& e) {
        err << e.what();
        if (e.IsSingleSave()) {
            err << "; put it on a card with '" << cli::kProgram << " import CARD FILE'";
        }
        err << '\n';
        return kExitFileError;
    } catch (const cli::Refusal& e) {
        err << e.what() << '\n';
        return kExitRefused;
    } catch (const CCardCapacityError& e) {
        err << e.what() << '\n';
        return kExitRefused;
    } catch (const CFileException& e) {
        err << e.what() << '\n';
        return kExitFileError;
    } catch (const std::bad_alloc&) {
        // Where a file was being read or written, the error above named it; this is the rest.
        err << "Not enough memory to finish this command\n";
        return kExitFileError;
    }
}
