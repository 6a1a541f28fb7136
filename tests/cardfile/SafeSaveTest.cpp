#include "cardfile/CMemCard.h"

#include "CardFiles.h"
#include "OtherUser.h"
#include "TempDir.h"

#include "platform/CFileException.h"
#include "platform/FileFault.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// What a save does to the files around it when it fails, and to links and permissions when it
// succeeds.
namespace {

using namespace testsupport;
namespace fs = std::filesystem;

ino_t InodeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_ino;
}

// Disarms the fault countdown however a test ends.
struct FaultGuard {
    ~FaultGuard() { filefault::Disarm(); }
};

class SafeSave : public ::testing::TestWithParam<CardFormat> {
protected:
    CardFormat Format() const { return GetParam(); }
    std::string Path(const std::string& stem) const {
        return dir.File(stem + "." + FormatName(Format()));
    }
    TempDir dir;
    FaultGuard guard;
};

// Runs prepare() and then save() with the k-th file operation of the save failing, for
// k = 1, 2, ... until a save gets through without reaching the failing operation; check() runs
// after each failed attempt. Returns the number of attempts that failed.
template <typename Prepare, typename Save, typename Check>
int FailEachStep(Prepare prepare, Save save, Check check) {
    for (int k = 1; k < 10000; ++k) {
        SCOPED_TRACE("failing operation " + std::to_string(k));
        prepare();
        filefault::Arm(k);
        bool threw = false;
        try {
            save();
        } catch (const CFileException& e) {
            threw = true;
            EXPECT_EQ(e.Reason(), std::strerror(EIO));
        }
        const bool fired = filefault::Fired();
        filefault::Disarm();
        EXPECT_EQ(threw, fired);
        if (!fired) {
            return k - 1;
        }
        check();
    }
    ADD_FAILURE() << "the save never got through";
    return 0;
}

TEST_P(SafeSave, FailureAtAnyStepLeavesTheFileAsItWas) {
    const std::string path = Path("card");
    WriteBytes(path, NewCardFile(Format(), {NumberedSave(1), NumberedSave(2), NumberedSave(3)}));
    const Bytes before = ReadBytes(path);
    const auto listing = dir.List();

    std::unique_ptr<CMemCard> card;
    const int failed = FailEachStep(
        [&] {
            card = LoadCard(path, Format());
            card->DeleteRecord(0);
        },
        [&] { card->SaveFile(path, Format()); },
        [&] {
            EXPECT_EQ(ReadBytes(path), before);
            EXPECT_EQ(dir.List(), listing); // no temporary file left behind
        });
    EXPECT_GT(failed, 10);
    EXPECT_EQ(ReadBytes(path),
              UpdatedInPlace(Format(), before, {{0, NumberedSave(2)}, {1, NumberedSave(3)}}, 2));
    EXPECT_EQ(dir.List(), listing);
}

// The same for a card saved in place: it has a second name, which must see the update too.
TEST_P(SafeSave, FailureAtAnyStepInPlaceLeavesTheFileAsItWas) {
    const std::string path = Path("card");
    const std::string second = dir.File("second");
    WriteBytes(path, NewCardFile(Format(), {NumberedSave(1), NumberedSave(2), NumberedSave(3)}));
    fs::create_hard_link(path, second);
    const Bytes before = ReadBytes(path);
    const ino_t inode = InodeOf(path);
    const auto listing = dir.List();

    std::unique_ptr<CMemCard> card;
    const int failed = FailEachStep(
        [&] {
            card = LoadCard(path, Format());
            card->DeleteRecord(0);
        },
        [&] { card->SaveFile(path, Format()); },
        [&] {
            EXPECT_EQ(ReadBytes(path), before);
            EXPECT_EQ(dir.List(), listing);
        });
    EXPECT_GT(failed, 10);
    const Bytes after =
        UpdatedInPlace(Format(), before, {{0, NumberedSave(2)}, {1, NumberedSave(3)}}, 2);
    EXPECT_EQ(ReadBytes(path), after);
    EXPECT_EQ(ReadBytes(second), after);
    EXPECT_EQ(InodeOf(path), inode);
    EXPECT_EQ(dir.List(), listing);
}

TEST_P(SafeSave, FailureAtAnyStepLeavesNoNewFile) {
    CMemCard card;
    card.m_records.push_back(MakeRecord(NumberedSave(1), 0));
    const std::string path = Path("new");
    const int failed = FailEachStep([] {}, [&] { card.SaveFile(path, Format()); },
                                    [&] { EXPECT_TRUE(dir.List().empty()); });
    EXPECT_GT(failed, 3);
    EXPECT_EQ(ReadBytes(path), NewCardFile(Format(), {NumberedSave(1)}));
}

INSTANTIATE_TEST_SUITE_P(AllContainers, SafeSave, ::testing::ValuesIn(kAllCardFormats),
                         [](const auto& param) { return GetCardFormatInfo(param.param).label; });

TEST(SafeSaveLoad, FailureWhileLoadingKeepsNoCount) {
    TempDir dir;
    FaultGuard guard;
    WriteBytes(dir.File("c.mcd"), NewCardFile(kFormatMCD, {NumberedSave(1), NumberedSave(2)}));
    // The opening, the hash of what is on disk, the seek, and the one read of the whole image.
    for (const int k : {1, 2, 3, 4}) {
        SCOPED_TRACE(k);
        CMemCard card;
        card.m_strFileName = dir.File("c.mcd");
        filefault::Arm(k);
        EXPECT_THROW(card.LoadFile(), CFileException);
        EXPECT_EQ(card.m_nCount, 0);
        EXPECT_EQ(card.m_pCurRecord, nullptr);
        EXPECT_LE(card.m_records.size(), 1u);
    }
}

TEST(SafeSaveLoad, MissingFileNamesPathAndReason) {
    TempDir dir;
    CMemCard card;
    card.m_strFileName = dir.File("gone.mcd");
    try {
        card.LoadFile();
        FAIL() << "no error";
    } catch (const CFileException& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot open " + dir.File("gone.mcd") + ": No such file or directory");
    }
}

TEST(SafeSaveCapacity, ImageContainerRefusesMoreThanFifteenSaves) {
    TempDir dir;
    CMemCard card;
    for (int i = 0; i < 18; ++i) {
        card.m_records.push_back(MakeRecord(NumberedSave(i), i % 15));
    }
    card.m_records[4]->m_bDeleted = 1;
    const Bytes before = NewCardFile(kFormatMCD, {NumberedSave(40)});
    for (const CardFormat f : ImageFormats()) {
        SCOPED_TRACE(f);
        const std::string existing = dir.File("old." + FormatName(f));
        WriteBytes(existing, before);
        for (const std::string& path : {existing, dir.File("new." + FormatName(f))}) {
            try {
                card.SaveFile(path, f);
                ADD_FAILURE() << "saved";
            } catch (const CCardCapacityError& e) {
                EXPECT_STREQ(e.what(),
                             "The saves on this card need 17 blocks; a card image has 15.");
            }
        }
        EXPECT_EQ(ReadBytes(existing), before);
        EXPECT_FALSE(fs::exists(dir.File("new." + FormatName(f))));
    }
    for (const auto& r : card.m_records) {
        EXPECT_EQ(r->m_bChanged, 0); // refused before anything was done
    }

    // The Memory Library has no such limit, and two more deletions make the card fit.
    card.SaveFile(dir.File("lib.mlb"), kFormatMLB);
    EXPECT_EQ(LoadCard(dir.File("lib.mlb"), kFormatMLB)->m_nCount, 17);
    card.DeleteRecord(0);
    card.DeleteRecord(0);
    card.SaveFile(dir.File("fits.mcd"), kFormatMCD);
    EXPECT_EQ(LoadCard(dir.File("fits.mcd"), kFormatMCD)->m_nCount, 15);
}

TEST(SafeSaveLinks, SaveWritesThroughSymbolicLinksAndKeepsThem) {
    TempDir dir;
    fs::create_directories(dir.Path() / "real" / "cards");
    const std::string real = dir.File("real/cards/card.mcd");
    WriteBytes(real, NewCardFile(kFormatMCD, {NumberedSave(1), NumberedSave(2)}));
    // link.mcd -> (absolute) real/hop.mcd -> (relative) cards/card.mcd
    fs::create_symlink("cards/card.mcd", dir.Path() / "real" / "hop.mcd");
    fs::create_symlink(dir.Path() / "real" / "hop.mcd", dir.Path() / "link.mcd");
    const std::string link = dir.File("link.mcd");

    auto card = LoadCard(link, kFormatMCD);
    card->DeleteRecord(0);
    card->SaveFile(link, kFormatMCD);

    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), dir.Path() / "real" / "hop.mcd");
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "real" / "hop.mcd"));
    EXPECT_EQ(LiveSaves(*LoadCard(real, kFormatMCD)), LiveSaves(*card));
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"link.mcd", "real"}));
    EXPECT_EQ(ListFolder(dir.Path() / "real" / "cards"), std::vector<std::string>{"card.mcd"});

    // A link to a file not made yet: the file is created where the link points.
    fs::create_symlink("real/cards/later.mcd", dir.Path() / "later.mcd");
    CMemCard empty;
    empty.SaveFile(dir.File("later.mcd"), kFormatMCD);
    EXPECT_TRUE(fs::is_symlink(dir.File("later.mcd")));
    EXPECT_EQ(ReadBytes(dir.File("real/cards/later.mcd")), NewCardFile(kFormatMCD, {}));
}

TEST(SafeSavePermissions, ReplacementKeepsThePermissionBits) {
    TempDir dir;
    const std::string path = dir.File("card.mcd");
    WriteBytes(path, NewCardFile(kFormatMCD, {NumberedSave(1)}));
    const auto perms = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(path, perms);
    auto card = LoadCard(path, kFormatMCD);
    card->DeleteRecord(0);
    card->SaveFile(path, kFormatMCD);
    EXPECT_EQ(fs::status(path).permissions(), perms);
    EXPECT_EQ(LoadCard(path, kFormatMCD)->m_nCount, 0);

    // A new file gets what any new file gets: 0666 less the umask.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    CMemCard empty;
    empty.SaveFile(dir.File("new.mcd"), kFormatMCD);
    EXPECT_EQ(static_cast<mode_t>(fs::status(dir.File("new.mcd")).permissions()), 0666 & ~mask);
}

// A folder that the other user owns, under a temporary folder it can reach, with a card in it
// that the other user owns too.
struct OtherUsersCard {
    OtherUsersCard() {
        fs::permissions(dir.Path(), fs::perms(0755));
        fs::create_directory(folder);
        WriteBytes(path, before);
        SetOwnerAndMode(path, kOtherUid, kOtherGid, 0644);
        SetOwnerAndMode(folder, kOtherUid, kOtherGid, 0755);
    }
    TempDir dir;
    fs::path folder = dir.Path() / "cards";
    std::string path = (folder / "card.mcd").string();
    Bytes before = NewCardFile(kFormatMCD, {NumberedSave(1), NumberedSave(2)});
};

TEST(SafeSavePermissions, ReadOnlyFileIsNotReplaced) {
    if (!CanActAsOtherUser()) {
        GTEST_SKIP() << "the test acts as another user";
    }
    OtherUsersCard c;
    fs::permissions(c.path, fs::perms::owner_read);
    auto card = LoadCard(c.path, kFormatMCD);
    card->DeleteRecord(0);
    EXPECT_EQ(RunAsOtherUser([&] { card->SaveFile(c.path, kFormatMCD); }),
              "Cannot open " + c.path + ": " + std::strerror(EACCES));
    EXPECT_EQ(ReadBytes(c.path), c.before);
    EXPECT_EQ(ListFolder(c.folder), std::vector<std::string>{"card.mcd"});
}

TEST(SafeSavePermissions, CardInAFolderWeMayNotWriteIsSavedInPlace) {
    if (!CanActAsOtherUser()) {
        GTEST_SKIP() << "the test acts as another user";
    }
    OtherUsersCard c;
    fs::permissions(c.folder, fs::perms(0555));
    const ino_t inode = InodeOf(c.path);
    auto card = LoadCard(c.path, kFormatMCD);
    card->DeleteRecord(0);
    EXPECT_EQ(RunAsOtherUser([&] { card->SaveFile(c.path, kFormatMCD); }), "");
    EXPECT_EQ(ReadBytes(c.path), UpdatedInPlace(kFormatMCD, c.before, {{0, NumberedSave(2)}}, 1));
    EXPECT_EQ(InodeOf(c.path), inode);
    EXPECT_EQ(ListFolder(c.folder), std::vector<std::string>{"card.mcd"});
}

} // namespace
