#pragma once

#include <string>
#include <vector>

// A file dialog's filter string in its "description|pattern|description|pattern|" form. Each
// description is shown exactly as written; a pattern may list several wildcards separated by
// ";", and blanks around them do not count. Names are matched without regard to case.
class FileFilter {
public:
    struct Entry {
        std::string description;
        std::vector<std::string> patterns;
    };

    static FileFilter Parse(const std::string& filter);

    const std::vector<Entry>& Entries() const { return m_entries; }

    // Whether a file name matches any pattern of entry nIndex; an index that names no entry
    // matches everything, so a dialog without a filter shows every file.
    bool Matches(int nIndex, const std::string& fileName) const;

    // One wildcard against one name: "*" any run of characters, "?" one character, letters
    // without regard to case; "*.*" takes every name, with or without an extension.
    static bool MatchesPattern(const std::string& pattern, const std::string& fileName);

private:
    std::vector<Entry> m_entries;
};
