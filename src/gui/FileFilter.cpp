/*
 * Turns a filter string into entries and tests file names against them. Parse cuts the string at
 * "|", pairs the pieces as description and pattern list, and cuts each list at ";". Matches then
 * tries one entry's patterns until one fits.
 */
#include "gui/FileFilter.h"

#include <cstddef>

namespace {

// Text made up of blanks alone gives an empty string, which Parse drops.
std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Keeps empty parts, so "a||b" gives three; dropping them would shift the pairing of descriptions
// and patterns in Parse.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const auto end = text.find(separator, start);
        if (end == std::string::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// Folds ASCII letters only; other bytes compare as they are.
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Classic wildcard matching with one backtracking point for the last "*".
bool Wildcard(const std::string& pattern, const std::string& name) {
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t starP = std::string::npos;
    std::size_t starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || Lower(pattern[p]) == Lower(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string::npos) {
            // Lets the last "*" take one more character and retries what follows it. With "*.sav"
            // and "a.b.sav" the star grows from nothing to "a.b" before ".sav" fits.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left over match an empty run; anything else left over means the name was too short.
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

} // namespace

FileFilter FileFilter::Parse(const std::string& filter) {
    FileFilter result;
    // "A|*.a|B|" splits into four texts; the empty last one goes, and B, now without a partner, is
    // skipped by the loop.
    std::vector<std::string> texts = Split(filter, '|');
    // The closing "|" leaves an empty text behind it.
    if (!texts.empty() && texts.back().empty()) {
        texts.pop_back();
    }
    // A description without its pattern is left out: it could match nothing.
    for (std::size_t i = 0; i + 1 < texts.size(); i += 2) {
        Entry entry;
        entry.description = texts[i];
        for (const std::string& part : Split(texts[i + 1], ';')) {
            std::string pattern = Trim(part);
            if (!pattern.empty()) {
                entry.patterns.push_back(std::move(pattern));
            }
        }
        // Added even without patterns, so that indexes keep in step with the descriptions; such an
        // entry matches nothing.
        result.m_entries.push_back(std::move(entry));
    }
    return result;
}

bool FileFilter::Matches(int nIndex, const std::string& fileName) const {
    if (nIndex < 0 || static_cast<std::size_t>(nIndex) >= m_entries.size()) {
        return true;
    }
    for (const std::string& pattern : m_entries[static_cast<std::size_t>(nIndex)].patterns) {
        if (MatchesPattern(pattern, fileName)) {
            return true;
        }
    }
    return false;
}

bool FileFilter::MatchesPattern(const std::string& pattern, const std::string& fileName) {
    // Wildcard would insist on a dot and refuse "README".
    if (pattern == "*.*") {
        return true;
    }
    return Wildcard(pattern, fileName);
}
