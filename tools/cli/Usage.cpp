/*
 * Builds the help text from the options and operands bound to the CLI11 apps, so usage lines
 * follow a changed binding without an edit here. WholeUsage and CommandUsage share one path:
 * CommandTable lays out the synopses and descriptions, NotesFor picks and wraps the notes, and the
 * exit status closes the text. The apps must already hold their bindings, but nothing needs to be
 * parsed, since RunCli answers a request for help before parsing. OperandNames gives RunCli's
 * error messages the operand names that Synopsis shows.
 */
#include "cli/Usage.h"

#include "cli/Arguments.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <sstream>

namespace cli {

namespace {

// Bounds the notes only; synopses and command descriptions are never wrapped.
constexpr std::size_t kNoteWidth = 88;

// The numbers repeat the kExit constants of RunCli.h by hand, so a change there has to be made
// here too.
constexpr const char kExitStatus[] =
    "Exit status: 0 done, 1 refused, 2 usage error, 3 file error.\n";

// A sentence of the notes below the commands, and the commands it concerns, each name followed
// by a space; empty for one that concerns every command.
struct Note {
    // The last name needs its space as well, because Concerns searches for the name and the space
    // together.
    std::string commands;
    std::string text;
};

// The order here is the order of printing. NotesFor runs the texts together into one paragraph, so
// each has to read as complete sentences.
std::vector<Note> Notes() {
    return {
        {"", "F is one of " + FormatNames(", ") +
                 ". Without it a file's format is the one its extension names (exactly in lower or "
                 "upper case), any other extension meaning mcd; a card whose content plainly is "
                 "another container (its exact size and signature) is read as that one."},
        {"convert new ", "convert and new add the format's extension to a path that has no \".\" "
                         "anywhere and print the path they wrote."},
        {"copy move delete undelete export icon comment ",
         "N is a save's index as list prints it."},
        {"copy move delete clear undelete import comment ",
         "copy, move, delete, clear, undelete, import and comment with TEXT write each changed "
         "card back into its own file and print its path."},
        {"comment ",
         "comment prints the DexDrive comment of save N, or sets it to TEXT, printable "
         "ASCII of at most 255 characters; only a DexDrive image (gme) keeps comments."},
        {"export icon ", "export writes a .mcs file and icon a .png file, each adding the "
                         "extension to a FILE that does not end in it; an existing FILE is "
                         "replaced only with --force."},
        {"import ", "import reads .mcs, .psv, or bare save blocks in a file named like "
                    "BASLUS-01234NAME."},
        {"list check convert ", "A CARD or SRC of - is standard input: list, check and convert "
                                "read a card from it, in the format F names, else the one its "
                                "content is, else mcd."},
        {"convert export icon ", "A DST or FILE of - is standard output: convert, export and icon "
                                 "write there, convert in the format --to names, else mcd."},
        {"", "./- names a file called -."},
    };
}

bool Concerns(const Note& note, const std::string& command) {
    return note.commands.empty() || note.commands.find(command + ' ') != std::string::npos;
}

// The words as lines of at most kNoteWidth characters, a word too long for one on its own.
std::string Wrapped(const std::string& text) {
    // Extraction splits at any whitespace, so line breaks or double spaces within a note do not
    // survive.
    std::istringstream words(text);
    std::string s;
    std::size_t column = 0;
    for (std::string word; words >> word;) {
        // The 1 is the space before the word: at column 80 a word of 7 still fits (88), one of 8
        // starts a new line. Testing column first keeps an overlong first word from leaving an
        // empty line above it.
        if (column > 0 && column + 1 + word.size() > kNoteWidth) {
            s += '\n';
            column = 0;
        } else if (column > 0) {
            s += ' ';
            ++column;
        }
        s += word;
        column += word.size();
    }
    return s + '\n';
}

// The notes that concern a command, or every note for an empty command, as one paragraph.
std::string NotesFor(const std::string& command) {
    std::string text;
    for (const Note& note : Notes()) {
        if (command.empty() || Concerns(note, command)) {
            text += (text.empty() ? "" : " ") + note.text;
        }
    }
    return Wrapped(text);
}

// "  quillbox-card list ...\n" lines, then the table of the commands and what each does,
// descriptions indented to one column.
std::string CommandTable(std::span<const CLI::App* const> commands, bool bWholeTool) {
    std::string s = "Usage:\n";
    std::size_t width = 0;
    for (const CLI::App* command : commands) {
        s += std::string("  ") + kProgram + ' ' + Synopsis(*command) + '\n';
        // The longest name plus a gap of two; this has to be final before the first row is padded.
        // With "list" and "undelete" it is 10, so "list" gets six spaces.
        width = std::max(width, command->get_name().size() + 2);
    }
    if (bWholeTool) {
        s += std::string("  ") + kProgram + " --help | --version\n";
    }
    s += '\n';
    for (const CLI::App* command : commands) {
        const std::string name = command->get_name();
        s += name + std::string(width - name.size(), ' ');
        for (const char c : command->get_description()) {
            // A line break in a description is followed by the column's indent, so its next line
            // starts under the first.
            s += c == '\n' ? '\n' + std::string(width, ' ') : std::string(1, c);
        }
        s += '\n';
    }
    return s;
}

} // namespace

// Options and operands are gathered apart, so that operands come last whatever order they were
// bound in.
std::string Synopsis(const CLI::App& command) {
    std::string options;
    std::string operands;
    for (const CLI::Option* opt : command.get_options()) {
        if (opt->get_positional()) {
            // An operand that takes several words shows its type name, which therefore has to
            // spell out those words as the user should see them.
            const std::string name =
                opt->get_expected_max() > 1 ? opt->get_type_name() : opt->get_name();
            operands += ' ' + (IsOptionalOperand(*opt) ? '[' + name + ']' : name);
        } else if (opt->get_expected_max() == 0) {
            options += " [" + opt->get_name() + ']';
        } else {
            options += " [" + opt->get_name() + ' ' + opt->get_type_name() + ']';
        }
    }
    return command.get_name() + options + operands;
}

std::vector<std::string> OperandNames(const CLI::App& command) {
    std::vector<std::string> names;
    for (const CLI::Option* opt : command.get_options()) {
        if (!opt->get_positional()) {
            continue;
        }
        // One operand may stand for several names: a type name of "SRC N..." gives SRC and N. A
        // word without dots is kept whole, as find then returns npos.
        std::istringstream words(opt->get_expected_max() > 1 ? opt->get_type_name()
                                                             : opt->get_name());
        for (std::string word; words >> word;) {
            names.push_back(word.substr(0, word.find("...")));
        }
    }
    return names;
}

std::string WholeUsage(std::span<const CLI::App* const> commands) {
    return CommandTable(commands, true) + '\n' + NotesFor("") + '\n' + kExitStatus;
}

std::string CommandUsage(const CLI::App& command) {
    // An array of one lets a single command go through the same table, its description column set
    // by its own name alone.
    const CLI::App* one[] = {&command};
    return CommandTable(one, false) + '\n' + NotesFor(command.get_name()) + '\n' + kExitStatus;
}

} // namespace cli
