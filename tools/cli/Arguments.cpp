/*
 * Registers the options and operands on a CLI11 command and words the messages about wrong ones.
 * Each check sees the text as typed and throws UsageError before the value is stored in the
 * caller's variable. Those variables are bound by reference, so they must live until the command
 * line has been parsed. The remaining functions build the lists of names and the file names that
 * commands and messages use.
 */
#include "cli/Arguments.h"

#include "cli/Errors.h"

#include <CLI/CLI.hpp>

#include <algorithm>

namespace cli {

namespace {

// A check that throws its own UsageError: CLI11 would put the option's name before the text
// of a failed check, and offer the whole usage after it.
template <typename Fn> CLI::Validator Check(Fn fn) {
    // CLI11 takes an empty string as a pass, so fn can refuse a value only by throwing. The empty
    // description adds nothing to the usage text.
    return CLI::Validator(
        [fn](std::string& value) {
            fn(value);
            return std::string();
        },
        "");
}

} // namespace

std::string FormatNames(const char* lastJoin) {
    std::string names;
    for (std::size_t i = 0; i < kAllCardFormats.size(); ++i) {
        if (i > 0) {
            // The last name is the one where i + 1 equals the size: of six names, i = 5 gets
            // lastJoin before it and i = 1 to 4 get a comma.
            names += i + 1 == kAllCardFormats.size() ? lastJoin : ", ";
        }
        names += FormatName(kAllCardFormats[i]);
    }
    return names;
}

void AddFormatOption(CLI::App& command, const std::string& name,
                     std::optional<CardFormat>& format) {
    command
        .add_option_function<std::string>(name,
                                          [&format](const std::string& value) {
                                              // The check below has already accepted the text by
                                              // the time this runs, so the result of
                                              // ParseFormatName is not looked at again. When the
                                              // option is not given this does not run, and format
                                              // keeps what the caller put there.
                                              CardFormat code = kFormatMCD;
                                              ParseFormatName(value, code);
                                              format = code;
                                          })
        ->type_name("F")
        ->check(Check([](const std::string& value) {
            CardFormat code = kFormatMCD;
            if (!ParseFormatName(value, code)) {
                throw UsageError("unknown format '" + value + "' (" + FormatNames(" or ") + ")");
            }
        }))
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

namespace {

CLI::Validator FileNameCheck(const std::string& name, Dash dash, const std::string& command) {
    // Captured by value, because the check runs during parsing, long after this function has
    // returned and its arguments are gone.
    return Check([name, dash, command](const std::string& value) {
        if (value.empty()) {
            throw UsageError(name + " must be a file name, not ''");
        }
        if (dash == Dash::Refused && IsStandardStream(value)) {
            throw UsageError(command + " cannot take '-' for " + name +
                             "; ./- names a file called -");
        }
    });
}

} // namespace

void AddFileOperand(CLI::App& command, const std::string& name, std::string& path, Dash dash) {
    command.add_option(name, path)->check(FileNameCheck(name, dash, command.get_name()));
}

void AddFileOperands(CLI::App& command, const std::string& name, const std::string& shownAs,
                     std::vector<std::string>& paths, Dash dash) {
    // At least one path is required and the upper bound is the largest CLI11 allows. The check
    // runs on each path separately, so one empty name among several is refused.
    command.add_option(name, paths)
        ->expected(1, CLI::detail::expected_max_vector_size)
        ->type_name(shownAs)
        ->check(FileNameCheck(name, dash, command.get_name()));
}

namespace {
// Both the heading in the usage and the mark by which IsOptionalOperand knows these operands, so
// nothing that must be given may be put in this group.
constexpr const char kOptionalOperands[] = "Optional operands";
} // namespace

void AddOptionalOperand(CLI::App& command, const std::string& name,
                        std::optional<std::string>& value, const std::string& description) {
    command.add_option(name, value, description)->group(kOptionalOperands);
}

bool IsOptionalOperand(const CLI::Option& opt) {
    return opt.get_positional() && opt.get_group() == kOptionalOperands;
}

void AddIndexOperand(CLI::App& command, int& nIndex) {
    command.add_option("N", nIndex)->check(Check([](const std::string& value) {
        // Digits only: CLI11 would take "+1", " 1" or "0x1" too, and an index past what an int
        // holds is no save of any card.
        const bool bDigits =
            !value.empty() && value.size() <= 9 &&
            std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
        // Nine characters at most keep the number inside a 32-bit int: 999999999 fits, 9999999999
        // would not. Leading zeros count towards the nine.
        if (!bDigits) {
            throw UsageError("N must be a save index, not '" + value + "'");
        }
    }));
}

std::string JoinedList(const std::vector<std::string>& words) {
    std::string s;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) {
            s += i + 1 == words.size() ? " and " : ", ";
        }
        s += words[i];
    }
    return s;
}

std::string MissingOperands(const std::string& command, const std::vector<std::string>& names,
                            std::size_t nGiven) {
    std::string s = command + " needs " + JoinedList(names);
    // With none given, or as many as there are names, only the first sentence is returned. The
    // upper bound also keeps the start of the range below within names.
    if (nGiven > 0 && nGiven < names.size()) {
        const std::vector<std::string> missing(names.begin() + static_cast<std::ptrdiff_t>(nGiven),
                                               names.end());
        s += "; " + JoinedList(missing) + (missing.size() == 1 ? " is missing" : " are missing");
    }
    return s;
}

std::string WithExtension(const std::string& path, const char* dottedExtension) {
    // A dot in a folder's name counts as well: "my.cards/one" stays as it is, while "cards/one"
    // gets the extension.
    return PathHasNoDot(path) ? path + dottedExtension : path;
}

} // namespace cli
