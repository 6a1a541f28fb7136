#include "cardfile/CMemCard.h"

#include "CardFiles.h"
#include "ChildProcess.h"
#include "OtherUser.h"
#include "TempDir.h"

#include "cardfile/CardCheck.h"
#include "platform/CFileException.h"
#include "platform/FileFault.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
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

// A save in place cut off at each of its steps in turn, as a power cut or kill -9 would end it.
// The card then opens as it was before or after, or torn: then the card says where an
// interrupted save left its previous contents, which are the card as it was, and so do its note
// and its check. A copy the card no longer needs is gone by the next save in place. An image and
// a library: the two ways a card's contents are hashed as it opens.
class SafeSaveCut : public ::testing::TestWithParam<CardFormat> {
protected:
    CardFormat Format() const { return GetParam(); }
    FaultGuard guard;
};

TEST_P(SafeSaveCut, AtAnyStepInPlaceLeavesTheOldCardToBeHad) {
    // A run of its own for every step: a folder in memory keeps them quick.
    const TempDir memory(MemoryTempBase());
    const std::string path = memory.File("card." + FormatName(Format()));
    // Ten saves, the first deleted: the nine behind it move, so that the write changes the file
    // from its start to past its middle, where a write cut in two leaves it torn.
    std::vector<SaveSpec> saves;
    std::vector<std::pair<int, SaveSpec>> moved;
    for (int i = 0; i < 10; ++i) {
        saves.push_back(NumberedSave(i));
        if (i > 0) {
            moved.emplace_back(i - 1, NumberedSave(i));
        }
    }
    WriteBytes(path, NewCardFile(Format(), saves));
    fs::create_hard_link(path, memory.File("second"));
    const Bytes before = ReadBytes(path);
    const Bytes after = UpdatedInPlace(Format(), before, moved, 9);
    const auto listing = memory.List();
    int torn = 0;
    int k = 1;
    for (;; ++k) {
        SCOPED_TRACE("cut at operation " + std::to_string(k));
        ASSERT_LT(k, 500) << "the save never got through";
        WriteBytes(path, before);
        ChildProcess child(
            [&] {
                auto card = LoadCard(path, Format());
                card->DeleteRecord(0);
                filefault::ArmCut(k, [] { ::raise(SIGKILL); });
                card->SaveFile(path, Format());
            },
            [] {});
        const int status = child.Wait();
        const Bytes now = ReadBytes(path);
        const auto card = LoadCard(path, Format());
        const auto checked = cardcheck::CheckCardFile(path, Format());
        if (now == before || now == after) {
            EXPECT_FALSE(card->m_interruptedSaveCopy.has_value());
            EXPECT_EQ(card->LoadNote(), "");
        } else {
            ++torn;
            ASSERT_TRUE(card->m_interruptedSaveCopy.has_value());
            const std::string copy = *card->m_interruptedSaveCopy;
            EXPECT_EQ(ReadBytes(copy), before);
            EXPECT_EQ(LiveSaves(*LoadCard(copy, Format())).size(), 10u);
            EXPECT_EQ(card->LoadNote(),
                      "An interrupted save left the previous contents of " + path + " in " + copy +
                          "; copy that file over the card to have them back, or delete it to "
                          "keep the card as it is.");
            ASSERT_FALSE(checked.findings.empty());
            EXPECT_EQ(checked.findings[0].kind, cardcheck::Kind::InterruptedSave);
            EXPECT_EQ(checked.findings[0].text, cardcheck::InterruptedSaveFinding(copy));
            fs::remove(copy); // as the user would, having had the old card back or not
        }
        if (!Killed(status)) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(now, after);
            break;
        }
        WriteBytes(path, before);
        card->SaveFile(path, Format()); // in place, of the same bytes
        EXPECT_EQ(memory.List(), listing);
    }
    EXPECT_GT(k, 10);
    EXPECT_GE(torn, 1);
}

INSTANTIATE_TEST_SUITE_P(ImageAndLibrary, SafeSaveCut, ::testing::Values(kFormatMCD, kFormatMLB),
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

    // A link to a file not made yet: no file is made through it, by any writer, so nothing
    // appears in the folder it points into.
    fs::create_symlink("real/cards/later.mcd", dir.Path() / "later.mcd");
    const std::string later = dir.File("later.mcd");
    const std::string refusal = "Cannot create " + later + ": " + kLinkToMissingFile;
    CMemCard empty;
    for (const CardFormat f : {kFormatMCD, kFormatMLB}) {
        SCOPED_TRACE(FormatName(f));
        try {
            empty.SaveFile(later, f);
            ADD_FAILURE() << "saved through the link";
        } catch (const CFileException& e) {
            EXPECT_EQ(std::string(e.what()), refusal);
        }
        try {
            empty.CreateNewFile(later, f);
            ADD_FAILURE() << "created through the link";
        } catch (const CFileException& e) {
            EXPECT_EQ(std::string(e.what()), refusal);
        }
    }
    EXPECT_TRUE(fs::is_symlink(later));
    EXPECT_EQ(ListFolder(dir.Path() / "real" / "cards"), std::vector<std::string>{"card.mcd"});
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
    // The old bytes are kept in the user's state folder while the card is written over; where
    // that folder cannot be made, the card is not written over.
    const auto saveWithStateIn = [&](const fs::path& states) {
        return RunAsOtherUser([&] {
            ::setenv("XDG_STATE_HOME", states.c_str(), 1);
            card->SaveFile(c.path, kFormatMCD);
        });
    };
    EXPECT_EQ(saveWithStateIn(c.folder), "Cannot create " + (c.folder / "quillbox").string() +
                                             ": " + std::strerror(EACCES) + "; " + c.path +
                                             " was not written over");
    EXPECT_EQ(ReadBytes(c.path), c.before);
    const fs::path states = c.dir.Path() / "state";
    fs::create_directory(states);
    SetOwnerAndMode(states, kOtherUid, kOtherGid, 0700);
    EXPECT_EQ(saveWithStateIn(states), "");
    EXPECT_EQ(ReadBytes(c.path), UpdatedInPlace(kFormatMCD, c.before, {{0, NumberedSave(2)}}, 1));
    EXPECT_EQ(InodeOf(c.path), inode);
    EXPECT_EQ(ListFolder(c.folder), std::vector<std::string>{"card.mcd"});
    EXPECT_TRUE(ListFolder(states / "quillbox").empty());
}

} // namespace
