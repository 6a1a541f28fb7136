// The settings store on QSettings and the file dialog's filter strings.
#include "gui/FileFilter.h"
#include "gui/QtAppHost.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

TEST(SettingsStore, WritesUnderTheOrganisationAndApplicationInTheConfigFolder) {
    QtAppHost host;
    EXPECT_EQ(host.GetAppName(), "gui_tests");
    // XDG_CONFIG_HOME must be set before the test runs: unset, it reads as an empty string and the
    // path falls back to the working directory.
    const QString path = QDir(qEnvironmentVariable("XDG_CONFIG_HOME"))
                             .filePath(QStringLiteral("Quillbox/gui_tests.conf"));
    // A file left by an earlier run would spoil the exact comparison below; that there may be none
    // to remove is fine, so the result is not checked.
    QFile::remove(path);
    // The second pass opens the store anew over the value the first one wrote, so a repeated write
    // has to replace the key and not add another.
    for (int run = 0; run < 2; ++run) {
        auto store = host.OpenSettingsStore("Quillbox");
        ASSERT_NE(store, nullptr);
        EXPECT_TRUE(store->WriteProfileString("1234", "2345", "1236"));
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    EXPECT_EQ(file.readAll().trimmed(), QByteArray("[1234]\n2345=1236"))
        << "a second run leaves the one value";
}

TEST(FileFilter, SplitsDescriptionsFromPatterns) {
    // Bars separate descriptions and patterns in turn, and semicolons separate the patterns within
    // one field, so these six fields make three entries.
    const FileFilter filter = FileFilter::Parse(
        "All Support Files|*.mcd;*.mem;*.mc;*.gme;*.mlb|Memory Card Image File (*.mc) | *.mc|"
        "All Files (*.*) |*.*|");
    ASSERT_EQ(filter.Entries().size(), 3u);
    EXPECT_EQ(filter.Entries()[0].description, "All Support Files");
    EXPECT_EQ(filter.Entries()[0].patterns,
              (std::vector<std::string>{"*.mcd", "*.mem", "*.mc", "*.gme", "*.mlb"}));
    EXPECT_EQ(filter.Entries()[1].description, "Memory Card Image File (*.mc) ")
        << "descriptions stay exactly as written";
    EXPECT_EQ(filter.Entries()[1].patterns, (std::vector<std::string>{"*.mc"}))
        << "the blank before a pattern does not count";
    EXPECT_EQ(filter.Entries()[2].patterns, (std::vector<std::string>{"*.*"}));

    EXPECT_TRUE(FileFilter::Parse("").Entries().empty());
    // Odd pairs with *.a, while Lonely has only the empty text after the last bar, which leaves
    // one entry.
    EXPECT_EQ(FileFilter::Parse("Odd|*.a|Lonely|").Entries().size(), 1u)
        << "a description without a pattern is left out";
}

TEST(FileFilter, MatchesNamesWithoutRegardToCase) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    // A pattern has to cover the whole name, so *.mc refuses card.mcd; *.* also takes a name
    // without a dot, and * takes even an empty one.
    const Case cases[] = {
        {"*.MCD", "card.mcd", true},
        {"*.mcd", "CARD.MCD", true},
        {"*.MCD", "card.mcd.bak", false},
        {"*.mc", "card.mcd", false},
        {"*.mc", "x.Mc", true},
        {"*.*", "noextension", true},
        {"*.*", "a.b", true},
        {"?.gme", "a.GME", true},
        {"?.gme", "ab.gme", false},
        {"*", "", true},
        {"*.ddf", ".ddf", true},
        {"save*.mem", "SAVE01.MEM", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileFilter::MatchesPattern(c.pattern, c.name), c.matches)
            << c.pattern << " against " << c.name;
    }
    const FileFilter filter = FileFilter::Parse("Cards|*.mcd;*.mem|Images| *.mc|");
    EXPECT_TRUE(filter.Matches(0, "a.MEM"));
    EXPECT_FALSE(filter.Matches(0, "a.mc"));
    EXPECT_TRUE(filter.Matches(1, "a.MC"));
    // Only indexes 0 and 1 exist here; an index past the end accepts every name instead of
    // failing.
    EXPECT_TRUE(filter.Matches(5, "anything")) << "no entry, no filtering";
}

} // namespace
