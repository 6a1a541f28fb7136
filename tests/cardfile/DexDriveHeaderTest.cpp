// The header of a DexDrive image as a DexDrive leaves it: each position's state and next-block
// byte as its directory frame has them, a comment beside each save that goes where the save goes,
// and every other byte as the file had it.
#include "cardfile/CMemCard.h"

#include "CardFiles.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace testsupport;

constexpr std::size_t kHeader = 3904;
constexpr std::size_t kStates = 22;
constexpr std::size_t kLinks = 38;
constexpr std::size_t kComments = 0x40;

std::size_t FrameOf(std::size_t p) {
    return kHeader + 128 * (p + 1);
}

void PutCommentBytes(Bytes& file, std::size_t p, const std::string& text) {
    std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(kComments + 256 * p), 256, 0);
    std::copy(text.begin(), text.end(),
              file.begin() + static_cast<std::ptrdiff_t>(kComments + 256 * p));
}

// Every position's state in the header is that of its frame, and a position in use carries the
// low byte of its frame's link.
void ExpectHeaderFollowsDirectory(const Bytes& file) {
    for (std::size_t p = 0; p < 15; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(file[kStates + p], file[FrameOf(p)]);
        if (file[FrameOf(p)] != 0xA0) {
            EXPECT_EQ(file[kLinks + p], file[FrameOf(p) + 8]);
        }
    }
}

std::vector<std::string> Comments(const CMemCard& card) {
    std::vector<std::string> out;
    for (const auto& rec : card.m_records) {
        if (!rec->IsRemoved()) {
            out.push_back(rec->m_strComment);
        }
    }
    return out;
}

std::vector<fs::path> RealImages() {
    std::vector<fs::path> files;
    const fs::path cards = FixturesDir();
    if (cards.empty()) {
        return files;
    }
    for (const auto& e : fs::directory_iterator(cards)) {
        if (e.path().extension() == ".gme") {
            files.push_back(e.path());
        }
    }
    const fs::path states = cards.parent_path() / "formats" / "dexdrive-header-states.gme";
    if (fs::exists(states)) {
        files.push_back(states);
    }
    return files;
}

TEST(DexDriveHeader, RealImagesKeepCommentsAndHeaderThroughEveryWrite) {
    const auto images = RealImages();
    if (images.empty()) {
        GTEST_SKIP() << "no fixture cards beside the repository";
    }
    for (const fs::path& image : images) {
        SCOPED_TRACE(image.filename().string());
        TempDir dir;
        Bytes original = ReadBytes(image.string());
        const bool bSigned = std::string(original.begin(), original.begin() + 11) == "123-456-STD";
        // Every save gets a comment of its own, written where a DexDrive puts it.
        std::vector<std::string> want;
        const auto read = LoadCard(image.string(), kFormatGME);
        for (const auto& rec : read->m_records) {
            want.push_back(bSigned ? "Save at " + std::to_string(rec->m_nSlot) + " \x7E!" : "");
            PutCommentBytes(original, static_cast<std::size_t>(rec->m_nSlot), want.back());
        }
        const std::string own = dir.File("own.gme");
        WriteBytes(own, original);

        auto card = LoadCard(own, kFormatGME);
        EXPECT_EQ(Comments(*card), want);
        card->SaveFile(own, kFormatGME);                  // an update in place
        card->SaveFile(dir.File("copy.gme"), kFormatGME); // a new file
        for (const std::string& path : {own, dir.File("copy.gme")}) {
            SCOPED_TRACE(path);
            const Bytes written = ReadBytes(path);
            ExpectHeaderFollowsDirectory(written);
            EXPECT_EQ(Comments(*LoadCard(path, kFormatGME)), want);
            EXPECT_EQ(std::string(written.begin(), written.begin() + 11), "123-456-STD");
        }
        // In place, the bytes that are neither a state, a link nor a comment stay as read.
        const Bytes inPlace = ReadBytes(own);
        if (bSigned) {
            EXPECT_EQ(Bytes(inPlace.begin(), inPlace.begin() + kStates),
                      Bytes(original.begin(), original.begin() + kStates));
            EXPECT_EQ(inPlace[kLinks - 1], original[kLinks - 1]);
            EXPECT_EQ(Bytes(inPlace.begin() + kLinks + 15, inPlace.begin() + kComments),
                      Bytes(original.begin() + kLinks + 15, original.begin() + kComments));
        }
    }
}

TEST(DexDriveHeader, ACommentMovesWithItsSaveAndLeavesWithIt) {
    TempDir dir;
    const std::string path = dir.File("card.gme");
    Bytes file = NewCardFile(kFormatGME, {NumberedSave(1), NumberedSave(2), NumberedSave(3)});
    PutCommentBytes(file, 0, "first");
    PutCommentBytes(file, 1, "second");
    PutCommentBytes(file, 2, "third");
    file[kComments + 256 * 2 + 200] = 0x5A; // behind the zero that ends the comment
    file[12] = 0x42;                        // a header byte no rule of ours names
    WriteBytes(path, file);

    auto card = LoadCard(path, kFormatGME);
    card->DeleteRecord(0);
    card->SaveFile(path, kFormatGME);

    const Bytes written = ReadBytes(path);
    EXPECT_EQ(Comments(*LoadCard(path, kFormatGME)), (std::vector<std::string>{"second", "third"}));
    EXPECT_EQ(written[12], 0x42);
    // The position the last save left is free, and what the header said of it went with it.
    EXPECT_EQ(Bytes(written.begin() + kComments + 256 * 2, written.begin() + kComments + 256 * 3),
              Bytes(256, 0));
    ExpectHeaderFollowsDirectory(written);

    // Untouched, a save's comment bytes stay as read, even behind the zero.
    file = written;
    file[kComments + 256 * 1 + 200] = 0x5A;
    WriteBytes(path, file);
    card = LoadCard(path, kFormatGME);
    card->SaveFile(path, kFormatGME);
    EXPECT_EQ(ReadBytes(path), file);
}

TEST(DexDriveHeader, CopyAndSetCommentCarryItIntoAnotherImage) {
    TempDir dir;
    WriteBytes(dir.File("a.gme"), NewCardFile(kFormatGME, {NumberedSave(1)}));
    WriteBytes(dir.File("b.gme"), NewCardFile(kFormatGME, {NumberedSave(2)}));
    auto a = LoadCard(dir.File("a.gme"), kFormatGME);
    a->SetComment(*a->m_records[0], "Level 3, 2 lives");
    EXPECT_EQ(a->m_bModified, 1);
    a->SaveFile(dir.File("a.gme"), kFormatGME);
    a = LoadCard(dir.File("a.gme"), kFormatGME);

    auto b = LoadCard(dir.File("b.gme"), kFormatGME);
    b->AppendCopy(*a->m_records[0], 1);
    b->SaveFile(dir.File("b.gme"), kFormatGME);
    EXPECT_EQ(Comments(*LoadCard(dir.File("b.gme"), kFormatGME)),
              (std::vector<std::string>{"", "Level 3, 2 lives"}));

    // A Memory Library file has no place for it: it goes, and an image made from that file has
    // none.
    a->SaveFile(dir.File("a.mlb"), kFormatMLB);
    LoadCard(dir.File("a.mlb"), kFormatMLB)->SaveFile(dir.File("back.gme"), kFormatGME);
    EXPECT_EQ(Comments(*LoadCard(dir.File("back.gme"), kFormatGME)),
              (std::vector<std::string>{""}));
}

TEST(DexDriveHeader, StatesOfASaveOverSeveralBlocksAreThoseOfItsFrames) {
    TempDir dir;
    CMemCard card;
    auto rec = MakeRecord(NumberedSave(1), 0);
    for (int i = 1; i < 5; ++i) {
        rec->AddBlock(rec->m_frame, rec->m_block, i);
    }
    rec->SetLiveStates();
    rec->m_bChanged = 1;
    card.m_records.push_back(std::move(rec));
    card.SaveFile(dir.File("five.gme"), kFormatGME);
    const Bytes file = ReadBytes(dir.File("five.gme"));
    EXPECT_EQ(Bytes(file.begin() + kStates, file.begin() + kStates + 6),
              (Bytes{0x51, 0x52, 0x52, 0x52, 0x53, 0xA0}));
    EXPECT_EQ(Bytes(file.begin() + kLinks, file.begin() + kLinks + 6),
              (Bytes{0x01, 0x02, 0x03, 0x04, 0xFF, 0x00}));
}

TEST(DexDriveHeader, CommentTextIsPrintableAscii) {
    EXPECT_EQ(dexdrive::CommentProblem("Level 3 ~ boss"), "");
    EXPECT_EQ(dexdrive::CommentProblem("caf\xC3\xA9"),
              "a comment holds only printable ASCII characters");
    EXPECT_EQ(dexdrive::CommentProblem(std::string(255, 'x')), "");
    EXPECT_EQ(dexdrive::CommentProblem(std::string(256, 'x')),
              "a comment has at most 255 characters");
    CMemRecord rec;
    rec.m_strComment = "a\tb\xE9";
    EXPECT_EQ(rec.CommentText(), "a?b?");
}

} // namespace
