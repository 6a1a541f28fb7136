#include "cardfile/CMemCard.h"
#include "cardfile/CardCheck.h"

#include "CardFiles.h"
#include "TempDir.h"

#include "platform/CFileException.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

// What the loader finds out about a card file besides its saves, and what the card does with it
// later: a file that is another container than its name says, a short file, a Memory Library file
// too large to read, a file changed by another program after it was read.
namespace {

using namespace testsupport;
using testing::Contains;
using testing::Not;
namespace fs = std::filesystem;

const std::vector<SaveSpec> kThree = {NumberedSave(1), NumberedSave(2), NumberedSave(3)};

std::optional<CardFormat> NoFormat() {
    return std::nullopt;
}

class FileFindings : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const Bytes& bytes) {
        const std::string path = dir.File(name);
        WriteBytes(path, bytes);
        return path;
    }

    // Loads as Open does: the format of the name, which the content may overrule.
    static std::unique_ptr<CMemCard> Open(const std::string& path) {
        return LoadCard(path, CardFormatFromExtension(FileExtension(path)));
    }

    void ChangedOnDiskSeesAnotherProgramsWrite(CardFormat format, std::size_t trailing);
    void ChangedOnDiskDoesNotSeeOurOwnWrites();

    TempDir dir;
};

TEST_F(FileFindings, TheContentOverrulesTheNameOnlyWhereSizeAndSignatureLeaveNoDoubt) {
    Bytes zeroHeader = NewCardFile(kFormatGME, kThree);
    std::fill_n(zeroHeader.begin(), kGmeHeaderSize, std::uint8_t{0});
    Bytes rawShort = NewCardFile(kFormatMC, kThree);
    rawShort.pop_back();
    struct Case {
        const char* name;
        Bytes content;
        CardFormat read;
        std::optional<CardFormat> named; // when the content overruled the name
    };
    const Case cases[] = {
        // The raw card named .gme that circulates, and its likes.
        {"raw.gme", NewCardFile(kFormatMC, kThree), kFormatMC, kFormatGME},
        {"raw.MEM", NewCardFile(kFormatMC, kThree), kFormatMC, kFormatMEM},
        {"raw.mlb", NewCardFile(kFormatMC, kThree), kFormatMC, kFormatMLB},
        {"vgs.gme", NewCardFile(kFormatMEM, kThree), kFormatMEM, kFormatGME},
        {"vgs.mcd", NewCardFile(kFormatMEM, kThree), kFormatMEM, kFormatMCD},
        {"vgs.unknown", NewCardFile(kFormatMEM, kThree), kFormatMEM, kFormatMCD},
        {"dex.mc", NewCardFile(kFormatGME, kThree), kFormatGME, kFormatMC},
        {"dex.mlb", NewCardFile(kFormatGME, kThree), kFormatGME, kFormatMLB},
        // No contradiction: the three bare images differ only in name.
        {"raw.ddf", NewCardFile(kFormatMC, kThree), kFormatDDF, NoFormat()},
        {"raw.mcd", NewCardFile(kFormatMC, kThree), kFormatMCD, NoFormat()},
        // No plain signature, or not exactly the size: the name stands.
        {"zero-header.gme", zeroHeader, kFormatGME, NoFormat()},
        {"zero-header.mcd", zeroHeader, kFormatMCD, NoFormat()},
        {"short.gme", rawShort, kFormatGME, NoFormat()},
        {"library.mcd", MlbFile(kThree), kFormatMCD, NoFormat()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(c.name, c.content);
        const auto card = Open(path);
        EXPECT_EQ(card->m_nFormat, c.read);
        EXPECT_EQ(card->m_namedFormat, c.named);
        if (c.named) {
            EXPECT_EQ(card->m_records.size(), 3u);
            EXPECT_EQ(card->m_nMissingBytes, 0u);
        }
    }

    // The user's word stands against any content.
    const std::string vgs = dir.File("vgs.gme");
    CMemCard asked;
    asked.m_strFileName = vgs;
    asked.m_nFormat = kFormatGME;
    asked.LoadFile(CMemCard::FormatFrom::User);
    EXPECT_EQ(asked.m_nFormat, kFormatGME);
    EXPECT_EQ(asked.m_namedFormat, std::nullopt);
    EXPECT_EQ(Open(vgs)->LoadNote(), vgs + " holds a Virtual Game Station memory file, not the "
                                           "DexDrive image its name says; it is read and written "
                                           "as a Virtual Game Station memory file.");
}

// The raw card named .gme: a save copied into it and written back leaves it a raw card holding
// every save, rather than a DexDrive layout written over it.
TEST_F(FileFindings, ACardReadAsWhatItIsIsWrittenBackAsThat) {
    const std::string path = Write("raw.gme", NewCardFile(kFormatMC, kThree));
    const auto card = Open(path);
    auto copy = MakeRecord(NumberedSave(4), 7); // as Copy appends it
    copy->m_bChanged = 1;
    card->m_records.push_back(std::move(copy));
    card->m_bModified = 1;
    card->SaveFile(path, card->m_nFormat);

    const Bytes written = ReadBytes(path);
    ASSERT_EQ(written.size(), cardlayout::kImageSize);
    EXPECT_EQ(written[0], 'M');
    EXPECT_EQ(written[1], 'C');
    EXPECT_EQ(LiveSaves(*LoadCard(path, kFormatMC)), LiveSaves(*card));
    EXPECT_EQ(LiveSaves(*card).size(), 4u);
}

TEST_F(FileFindings, AShortFileReadsAsZerosAndSaysHowMuchItLacks) {
    const Bytes gme = NewCardFile(kFormatGME, kThree);
    const Bytes mlb = MlbFile(kThree);
    const std::size_t afterDirectory = kGmeHeaderSize + cardlayout::kBlockSize;
    struct Case {
        const char* name;
        Bytes content;
        std::uint64_t missing;
        std::size_t saves;
    };
    const Case cases[] = {
        {"whole.gme", gme, 0, 3},
        // Cut after the directory: all three saves are listed, their blocks zeros.
        {"directory.gme", Bytes(gme.begin(), gme.begin() + afterDirectory),
         kGmeHeaderSize + cardlayout::kImageSize - afterDirectory, 3},
        {"one-byte.mcd", Bytes(gme.begin() + kGmeHeaderSize, gme.end() - 1), 1, 3},
        {"empty.mem", Bytes(), kMemHeaderSize + cardlayout::kImageSize, 0},
        {"whole.mlb", mlb, 0, 3},
        {"half-entry.mlb", Bytes(mlb.begin(), mlb.end() - 4000), 4000, 3},
        {"empty.mlb", Bytes(), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto card = Open(Write(c.name, c.content));
        EXPECT_EQ(card->m_nMissingBytes, c.missing);
        EXPECT_EQ(card->m_records.size(), c.saves);
        EXPECT_EQ(card->LoadNote().empty(), c.missing == 0);
    }
    const std::string cut = dir.File("directory.gme");
    const auto card = Open(cut);
    EXPECT_EQ(card->LoadNote(), cut + " is 122,880 bytes shorter than a complete DexDrive image; "
                                      "the missing part reads as zeros.");
    for (const auto& rec : card->m_records) {
        EXPECT_EQ(rec->m_block, cardlayout::Block{});
    }
    EXPECT_EQ(Open(dir.File("one-byte.mcd"))->LoadNote(),
              dir.File("one-byte.mcd") +
                  " is 1 byte shorter than a complete Bleem memory file; the missing part "
                  "reads as zeros.");
}

// A Memory Library file keeps all its entries in memory while it is read, so there is a limit,
// and the writer keeps to it too, so that every file it writes reads back.
TEST_F(FileFindings, AMemoryLibraryFileHasAtMost4096Entries) {
    const auto sparse = [&](const std::string& name, std::uint64_t entries) {
        const std::string path = dir.File(name);
        std::ofstream(path).close();
        fs::resize_file(path, entries * kMlbEntrySize);
        return path;
    };
    const std::string largest = sparse("largest.mlb", kMaxLibraryEntries);
    EXPECT_TRUE(LoadCard(largest, kFormatMLB)->m_records.empty());

    const std::string tooLarge = sparse("too-large.mlb", kMaxLibraryEntries + 1);
    try {
        LoadCard(tooLarge, kFormatMLB);
        ADD_FAILURE() << "a file of 4,097 entries was read";
    } catch (const CFileException& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot read " + tooLarge +
                                             ": it has 4,097 entries; a Memory Library file may "
                                             "have at most 4,096");
    }
    // One byte into the next entry counts as an entry.
    fs::resize_file(tooLarge, kMaxLibraryEntries * kMlbEntrySize + 1);
    EXPECT_THROW(LoadCard(tooLarge, kFormatMLB), CFileException);

    // check judges the file the other commands see: one they refuse to read is a finding.
    const auto kinds = [](const std::string& path) {
        std::vector<cardcheck::Kind> found;
        for (const auto& f : cardcheck::CheckFile(path, kFormatMLB)) {
            found.push_back(f.kind);
        }
        return found;
    };
    EXPECT_THAT(kinds(largest), Not(Contains(cardcheck::Kind::TooLarge)));
    EXPECT_THAT(kinds(tooLarge), Contains(cardcheck::Kind::TooLarge));

    CMemCard card;
    const auto save = MakeRecord(NumberedSave(1), 0);
    for (std::uint64_t i = 0; i <= kMaxLibraryEntries; ++i) {
        auto copy = std::make_unique<CMemRecord>();
        *copy = *save;
        card.m_records.push_back(std::move(copy));
    }
    const std::string out = dir.File("out.mlb");
    EXPECT_THROW(card.SaveFile(out, kFormatMLB), CCardCapacityError);
    EXPECT_FALSE(fs::exists(out));
}

// What an emulator beside us does to the card file while it is open, and what does not count:
// in a plain image, one with a header, a Memory Library, and an image with bytes behind it, which
// are each read and hashed their own way.
TEST_F(FileFindings, ChangedOnDiskSeesAnotherProgramsWriteAndNotOurOwn) {
    struct File {
        CardFormat format;
        std::size_t trailing; // bytes behind the card
    };
    for (const File file :
         {File{kFormatMCD, 0}, File{kFormatGME, 0}, File{kFormatMLB, 0}, File{kFormatMCD, 100}}) {
        SCOPED_TRACE(std::string(GetCardFormatInfo(file.format).name) + " with " +
                     std::to_string(file.trailing) + " bytes behind");
        ChangedOnDiskSeesAnotherProgramsWrite(file.format, file.trailing);
    }
    ChangedOnDiskDoesNotSeeOurOwnWrites();
}

void FileFindings::ChangedOnDiskSeesAnotherProgramsWrite(CardFormat format, std::size_t trailing) {
    Bytes original = NewCardFile(format, kThree);
    original.insert(original.end(), trailing, std::uint8_t{0x5A});
    Bytes newer = original;
    PutSave(newer, format, 1, NumberedSave(9)); // a game saved over one of them: same length
    ASSERT_EQ(newer.size(), original.size());
    const std::string name = std::string("card.") + GetCardFormatInfo(format).openExtLower;
    const auto keepTime = [](const std::string& from, const std::string& to) {
        struct stat st {};
        ASSERT_EQ(::stat(from.c_str(), &st), 0);
        const timespec times[2] = {st.st_atim, st.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, to.c_str(), times, 0), 0);
    };
    struct Case {
        const char* what;
        std::function<void(const std::string&)> change;
        bool changed;
    };
    const Case cases[] = {
        {"nothing", [](const std::string&) {}, false},
        {"a save written into it", [&](const std::string& p) { WriteBytes(p, newer); }, true},
        {"a save written, the time put back",
         [&](const std::string& p) {
             const std::string copy = p + ".time";
             WriteBytes(copy, {});
             keepTime(p, copy);
             WriteBytes(p, newer);
             keepTime(copy, p);
             fs::remove(copy);
         },
         true},
        {"the same bytes again", [&](const std::string& p) { WriteBytes(p, original); }, true},
        {"cut short", [&](const std::string& p) { fs::resize_file(p, 8192); }, true},
        {"removed", [](const std::string& p) { fs::remove(p); }, true},
        {"replaced by an exact copy of itself",
         [&](const std::string& p) {
             const std::string copy = p + ".copy";
             fs::copy_file(p, copy);
             keepTime(p, copy);
             fs::rename(copy, p);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Write(name, original);
        const auto card = LoadCard(path, format);
        EXPECT_FALSE(card->ChangedOnDisk());
        c.change(path);
        EXPECT_EQ(card->ChangedOnDisk(), c.changed);
    }
}

// Our own writes: into the card's own file, by rename and in place, the file is what the card
// last left there; into another file, the card's own file stays what was read.
void FileFindings::ChangedOnDiskDoesNotSeeOurOwnWrites() {
    const Bytes original = NewCardFile(kFormatMCD, kThree);
    Bytes newer = original;
    PutSave(newer, kFormatMCD, 5, NumberedSave(9));
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place" : "by rename");
        const std::string path = Write("own.mcd", original);
        if (inPlace) {
            fs::remove(dir.File("second.mcd"));
            fs::create_hard_link(path, dir.File("second.mcd"));
        }
        const auto card = LoadCard(path, kFormatMCD);
        card->DeleteRecord(0);
        card->SaveFile(path, kFormatMCD);
        EXPECT_FALSE(card->ChangedOnDisk());
        card->DeleteRecord(0);
        card->SaveFile(dir.File("other.mcd"), kFormatMCD);
        EXPECT_FALSE(card->ChangedOnDisk());
        WriteBytes(path, newer);
        EXPECT_TRUE(card->ChangedOnDisk());
    }
    CMemCard blank;
    EXPECT_FALSE(blank.ChangedOnDisk());
}

// The card's own file by another name is still its own file: written in another container it is
// built afresh, not laid over in the new layout.
TEST_F(FileFindings, TheOwnFileThroughALinkIsTheOwnFile) {
    const std::string path = Write("card.gme", NewCardFile(kFormatGME, kThree));
    fs::create_symlink(path, dir.File("link.mcd"));
    fs::create_hard_link(path, dir.File("hard.gme"));
    const auto card = LoadCard(path, kFormatGME);
    EXPECT_TRUE(card->IsOwnFile(path));
    EXPECT_TRUE(card->IsOwnFile(dir.File("link.mcd")));
    EXPECT_TRUE(card->IsOwnFile(dir.File("hard.gme")));
    EXPECT_FALSE(card->IsOwnFile(dir.File("missing.gme")));

    card->SaveFile(dir.File("link.mcd"), kFormatMCD);
    EXPECT_EQ(ReadBytes(path), NewCardFile(kFormatMCD, kThree));
}

} // namespace
