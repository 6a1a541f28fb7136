// quillbox-card export, import and icon, run in-process on files in a temporary folder.
#include "cli/RunCli.h"

#include "CliRun.h"

#include "CardBuilder.h"
#include "CardFiles.h"
#include "TempDir.h"
#include "card/ByteAccess.h"
#include "cardfile/SingleSave.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testing::HasSubstr;
using testsupport::Bytes;
using testsupport::CardBuilder;
using testsupport::NumberedSave;
using testsupport::ReadBytes;
using testsupport::SaveSpec;
using testsupport::WriteBytes;
namespace fs = std::filesystem;
using cardlayout::kBlockSize;

// The two texts import refuses with, compared whole against standard error: the other memory card
// is full, and the other memory card already holds the same record.
const std::string kFull = "另一个记忆卡已满";
const std::string kSame = "另一记忆卡已存在同样记录!";

using clitest::Cli;
using clitest::Result;

// Joins a save's blocks in index order, so that saves on two different cards can be compared by
// content and length in one step.
Bytes BlocksOf(const CMemRecord& rec) {
    Bytes b;
    for (int i = 0; i < rec.BlockCount(); ++i) {
        b.insert(b.end(), rec.BlockData(i).begin(), rec.BlockData(i).end());
    }
    return b;
}

// A PNG file read back with libpng, as rows of screen colours; empty when it is no PNG.
struct Png {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;
    // Rows follow one another without padding. Nothing checks the range here; ShowsIcons compares
    // the dimensions before it asks for a pixel.
    COLORREF At(int x, int y) const { return pixels[static_cast<std::size_t>(width * y + x)]; }
};

// Uses libpng's simplified read: begin reads the header, finish delivers the pixels. A failure in
// either gives a 0 x 0 image, which ShowsIcons then reports as a wrong size.
Png ReadPng(const std::string& path) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    // libpng wants the structure zeroed and the version set before the begin call, or it refuses
    // to read.
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        return {};
    }
    image.format = PNG_FORMAT_RGB;
    // The buffer starts as zeros, and with no background given libpng composes transparent pixels
    // onto it, so they come out black here. Alpha itself is checked in a separate test.
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
        return {};
    }
    Png png{static_cast<int>(image.width), static_cast<int>(image.height), {}};
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        png.pixels.push_back(RGB(rgb[i], rgb[i + 1], rgb[i + 2]));
    }
    return png;
}

// Whether the PNG shows the save's decoded icon frames side by side, each pixel a square of
// scale x scale.
::testing::AssertionResult ShowsIcons(const Png& png, const CMemRecord& rec, int nFrames,
                                      int scale) {
    // nFrames has to be 1 to 3 to stay inside this array, and the icons of the frames compared
    // must be present, since they are dereferenced.
    const CBitmap* icons[] = {rec.m_pIcon1.get(), rec.m_pIcon2.get(), rec.m_pIcon3.get()};
    if (png.width != 16 * nFrames * scale || png.height != 16 * scale) {
        return ::testing::AssertionFailure()
               << "the PNG is " << png.width << " x " << png.height << ", expected "
               << 16 * nFrames * scale << " x " << 16 * scale;
    }
    for (int y = 0; y < png.height; ++y) {
        for (int x = 0; x < png.width; ++x) {
            // With scale 5 a frame is 80 pixels wide, so x = 87 falls in frame 1; 87 / 5 is 17,
            // and 17 % 16 is column 1 of that frame.
            const int f = x / (16 * scale);
            const COLORREF expected = icons[f]->GetPixel(x / scale % 16, y / scale);
            if (png.At(x, y) != expected) {
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is " << std::hex << png.At(x, y)
                       << ", frame " << f << " has " << expected;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// GoogleTest builds a new fixture object for each test, so file names such as card.mcd can be used
// again without meeting another test's files.
class SingleSaveCli : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const Bytes& bytes) {
        const std::string path = m_dir.File(name);
        WriteBytes(path, bytes);
        return path;
    }

    testsupport::TempDir m_dir;
};

TEST_F(SingleSaveCli, ASaveGoesOutToAFileAndIntoAnotherCard) {
    if (testsupport::FixturesDir().empty()) {
        GTEST_SKIP() << "no fixture cards beside the repository";
    }
    // A full card of saves over 4, 6, 1, 1 and 3 blocks, each exported and imported into a
    // plain card image made empty by the tool.
    const std::string src = m_dir.File("source.mcd");
    fs::copy_file(testsupport::FixturesDir() / "memcardpro-gt2-chains.mcd", src);
    const std::string dst = m_dir.File("target.mc");
    ASSERT_EQ(Cli({"new", dst}).code, kExitDone);
    const auto source = testsupport::LoadCard(src, kFormatMCD);
    // The same n serves as the command's save number and as the index into LiveRecord, and
    // importing in that order lets the target be compared with the source position by position.
    for (int n = 0; n < source->CountLiveRecords(); ++n) {
        SCOPED_TRACE(n);
        const std::string name = m_dir.File("save" + std::to_string(n));
        const Result out = Cli({"export", src, std::to_string(n), name});
        ASSERT_EQ(out.code, kExitDone) << out.err;
        // The name was given without an extension; the printed path shows that export added .mcs,
        // and that is the file imported next.
        EXPECT_EQ(out.out, name + ".mcs\n");
        const Result in = Cli({"import", dst, name + ".mcs"});
        ASSERT_EQ(in.code, kExitDone) << in.err;
        EXPECT_EQ(in.out, dst + "\n");
    }
    const auto target = testsupport::LoadCard(dst, kFormatMC);
    // Asserted rather than expected, because the loop below uses the source's count to index the
    // target.
    ASSERT_EQ(target->CountLiveRecords(), source->CountLiveRecords());
    for (int n = 0; n < source->CountLiveRecords(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(target->LiveRecord(n)->m_strTitle, source->LiveRecord(n)->m_strTitle);
        EXPECT_EQ(BlocksOf(*target->LiveRecord(n)), BlocksOf(*source->LiveRecord(n)));
    }
}

TEST_F(SingleSaveCli, ImportReadsBareBlocksAndPsvFilesToo) {
    const std::string card = Write("card.mcd", CardBuilder().File(kFormatMCD));
    const auto first = testsupport::MakeBlock(NumberedSave(1));
    const std::string raw = Write("BASLUS-00001GAME0001", Bytes(first.begin(), first.end()));
    const Result r = Cli({"import", card, raw});
    ASSERT_EQ(r.code, kExitDone) << r.err;

    // Starts as zeros, so byte 0 of the signature and the fields not set below stay zero, as do
    // the bytes after the name.
    Bytes psv(kPsvHeaderSize);
    psv[1] = 'V';
    psv[2] = 'S';
    psv[3] = 'P';
    WriteU32le(psv, kPsvPlatformOffset, 1);
    WriteU32le(psv, kPsvSaveSizeOffset, kBlockSize);
    // The save data is appended straight behind the header, so its offset equals the header size.
    WriteU32le(psv, kPsvDataOffsetOffset, kPsvHeaderSize);
    // The card is expected to list this as product code SLES-00002 and save id SECOND; the leading
    // BE is in neither.
    const std::string name = "BESLES-00002SECOND";
    std::copy(name.begin(), name.end(), psv.begin() + kPsvNameOffset);
    const auto b = testsupport::MakeBlock(NumberedSave(2));
    psv.insert(psv.end(), b.begin(), b.end());
    ASSERT_EQ(Cli({"import", "--format", "mcd", card, Write("second.psv", psv)}).code, kExitDone);

    const auto loaded = testsupport::LoadCard(card, kFormatMCD);
    // Both imports went into the same card, so the second must have been added beside the first.
    // The count also guards the indexing below.
    ASSERT_EQ(loaded->CountLiveRecords(), 2);
    EXPECT_EQ(loaded->LiveRecord(0)->m_strProductCode, "SLUS-00001");
    EXPECT_EQ(loaded->LiveRecord(0)->m_strTitle, "SAVE 01");
    EXPECT_EQ(loaded->LiveRecord(1)->m_strProductCode, "SLES-00002");
    EXPECT_EQ(loaded->LiveRecord(1)->m_strSaveId, "SECOND");
    EXPECT_EQ(loaded->LiveRecord(1)->m_strTitle, "SAVE 02");
}

TEST_F(SingleSaveCli, RefusalsAreCopysMessagesAndWriteNothing) {
    CardBuilder fullCard;
    for (int p = 0; p < 15; ++p) {
        fullCard.Save(p, NumberedSave(20 + p));
    }
    const std::string full = Write("full.mcd", fullCard.File(kFormatMCD));
    const std::string holds =
        Write("holds.gme", CardBuilder().Save(0, NumberedSave(1)).File(kFormatGME));
    // Fourteen one-block saves leave a single block free: too little for the two-block save,
    // enough for the one-block save.
    CardBuilder fourteen;
    for (int p = 0; p < 14; ++p) {
        fourteen.Save(p, NumberedSave(40 + p));
    }
    const std::string oneFree = Write("one-free.mem", fourteen.File(kFormatMEM));
    // Save 0 is the same save that holds.gme contains, which makes it the duplicate; save 1 is
    // chained over two blocks.
    const std::string src = Write(
        "src.mcd",
        CardBuilder().Save(0, NumberedSave(1)).Chain({1, 2}, NumberedSave(2)).File(kFormatMCD));
    ASSERT_EQ(Cli({"export", src, "0", m_dir.File("one.mcs")}).code, kExitDone);
    ASSERT_EQ(Cli({"export", src, "1", m_dir.File("two.mcs")}).code, kExitDone);
    struct Case {
        std::string card;
        std::string file;
        std::string message;
    };
    const Case cases[] = {
        {full, m_dir.File("one.mcs"), kFull},
        {full, m_dir.File("no-such-file.mcs"), kFull}, // full before the file is read
        {oneFree, m_dir.File("two.mcs"), kFull},
        {holds, m_dir.File("one.mcs"), kSame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card + " " + c.file);
        // Taken before the command so that a refusal can be shown to leave the card file as it
        // was, byte for byte.
        const Bytes before = ReadBytes(c.card);
        const Result r = Cli({"import", c.card, c.file});
        EXPECT_EQ(r.code, kExitRefused);
        EXPECT_EQ(r.err, c.message + "\n");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(ReadBytes(c.card), before);
    }
    // The card that was too full for two blocks still takes one, which shows the earlier refusal
    // depended on the size of the save.
    EXPECT_EQ(Cli({"import", oneFree, m_dir.File("one.mcs")}).code, kExitDone);

    // An existing file is replaced only with --force; a save the card does not list is no save.
    const std::string existing = Write("existing.mcs", {1, 2, 3});
    Result r = Cli({"export", src, "1", existing});
    EXPECT_EQ(r.code, kExitRefused);
    EXPECT_EQ(r.err, existing + " exists; use --force to replace it\n");
    EXPECT_EQ(ReadBytes(existing), Bytes({1, 2, 3}));
    r = Cli({"export", "--force", src, "1", existing});
    EXPECT_EQ(r.code, kExitDone) << r.err;
    // two.mcs was exported from the same save, so equal bytes mean the three old bytes were
    // replaced and not added to.
    EXPECT_EQ(ReadBytes(existing), ReadBytes(m_dir.File("two.mcs")));
    // Saves are numbered from 0, so with two on the card number 2 is the first that does not
    // exist.
    r = Cli({"export", src, "2", m_dir.File("three.mcs")});
    EXPECT_EQ(r.code, kExitRefused);
    EXPECT_EQ(r.err, src + " has no save 2 (it lists 2 saves)\n");
    EXPECT_FALSE(fs::exists(m_dir.File("three.mcs")));
}

TEST_F(SingleSaveCli, AFileThatHoldsNoSaveIsAFileError) {
    const std::string card = Write("card.mcd", CardBuilder().File(kFormatMCD));
    const Bytes before = ReadBytes(card);
    // A hundred zero bytes. Only the start of the message is compared below, which leaves the
    // reason after the colon free to change.
    const std::string bad = Write("bad.mcs", Bytes(100));
    const Result r = Cli({"import", card, bad});
    EXPECT_EQ(r.code, kExitFileError);
    EXPECT_THAT(r.err, HasSubstr("Cannot import a save from " + bad + ": "));
    EXPECT_EQ(ReadBytes(card), before);
}

TEST_F(SingleSaveCli, TheIconPngShowsTheDecodedIconFrames) {
    // Three frames in distinct colours: frame n made of colour-table entries 3n+1 and 3n+2.
    SaveSpec s = NumberedSave(1);
    for (std::size_t n = 0; n < s.clut.size(); ++n) {
        // 0x0421 has the lowest bit of each five-bit colour field set, so n times it puts n into
        // all three. The second term adds 0, 4 or 8 to the top field, making neighbouring entries
        // differ in hue as well as in brightness.
        s.clut[n] = static_cast<std::uint16_t>(0x0421 * n + 0x1000 * (n % 3));
    }
    CardBuilder builder;
    // The low four bits of the flag are the frame count, here 3.
    builder.Save(0, s).Poke(cardlayout::BlockOffset(0) + cardlayout::kIconFlagOffset, {0x13});
    for (std::size_t f = 0; f < 3; ++f) {
        for (std::size_t i = 0; i < cardlayout::kIconFrameSize; ++i) {
            // A byte holds two pixels, the left one in the low four bits, and a row is 8 bytes.
            // The left pixel changes from byte to byte, the right one from row to row: in frame 1,
            // byte 1 has lo 5 and hi 4, giving 0x45.
            const auto lo = static_cast<std::uint8_t>(3 * f + 1 + (i % 2));
            const auto hi = static_cast<std::uint8_t>(3 * f + 1 + (i / 8 % 2));
            builder.Poke(cardlayout::BlockOffset(0) + cardlayout::IconFrameOffset(f) + i,
                         {static_cast<std::uint8_t>(lo | (hi << 4))});
        }
    }
    const std::string card = Write("card.mcd", builder.File(kFormatMCD));
    // The icons decoded by loading the card are the reference that the PNGs are compared with.
    const auto loaded = testsupport::LoadCard(card, kFormatMCD);

    const Result r = Cli({"icon", card, "0", m_dir.File("icon")});
    ASSERT_EQ(r.code, kExitDone) << r.err;
    EXPECT_EQ(r.out, m_dir.File("icon.png") + "\n");
    EXPECT_TRUE(ShowsIcons(ReadPng(m_dir.File("icon.png")), *loaded->LiveRecord(0), 3, 1));

    // The upper-case extension counts as one: the file is read back under exactly this name.
    ASSERT_EQ(Cli({"icon", "--scale", "5", card, "0", m_dir.File("big.PNG")}).code, kExitDone);
    EXPECT_TRUE(ShowsIcons(ReadPng(m_dir.File("big.PNG")), *loaded->LiveRecord(0), 3, 5));

    // Not over an existing file without --force; no scale outside 1..32.
    EXPECT_EQ(Cli({"icon", card, "0", m_dir.File("icon.png")}).code, kExitRefused);
    // Replaces the unscaled PNG, so the size check below fails if the old file is still there. It
    // also covers the --scale=N spelling.
    EXPECT_EQ(Cli({"icon", "--force", "--scale=2", card, "0", m_dir.File("icon.png")}).code,
              kExitDone);
    EXPECT_TRUE(ShowsIcons(ReadPng(m_dir.File("icon.png")), *loaded->LiveRecord(0), 3, 2));
    // The first two lie just outside the range, the other two are not whole numbers.
    for (const char* scale : {"0", "33", "two", "1.5"}) {
        SCOPED_TRACE(scale);
        const Result bad = Cli({"icon", "--scale", scale, card, "0", m_dir.File("x.png")});
        EXPECT_EQ(bad.code, kExitUsage);
        EXPECT_THAT(bad.err, HasSubstr("--scale takes a whole number from 1 to 32"));
    }
    EXPECT_FALSE(fs::exists(m_dir.File("x.png")));
}

// Colour value 0x0000 is the one the console leaves undrawn: its pixels go into the PNG with
// alpha 0, every other pixel (black with the top bit set among them) with alpha 255.
TEST_F(SingleSaveCli, TheIconPngLeavesColourValueZeroTransparent) {
    SaveSpec s = NumberedSave(1);
    s.clut[0] = 0x0000;
    s.clut[1] = 0x8000; // black, but drawn
    s.clut[2] = 0x7FFF;
    CardBuilder builder;
    // Two frames, by the low four bits.
    builder.Save(0, s).Poke(cardlayout::BlockOffset(0) + cardlayout::kIconFlagOffset, {0x12});
    // Frame 0 alternates entries 0 and 1 along each row; frame 1 alternates 1 and 2.
    for (std::size_t i = 0; i < cardlayout::kIconFrameSize; ++i) {
        // The left pixel is the low four bits, so 0x10 reads as entry 0, then entry 1.
        builder.Poke(cardlayout::BlockOffset(0) + cardlayout::IconFrameOffset(0) + i, {0x10});
        builder.Poke(cardlayout::BlockOffset(0) + cardlayout::IconFrameOffset(1) + i, {0x21});
    }
    const std::string card = Write("card.mcd", builder.File(kFormatMCD));
    ASSERT_EQ(Cli({"icon", "--scale", "2", card, "0", m_dir.File("icon.png")}).code, kExitDone);

    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, m_dir.File("icon.png").c_str()), 0);
    // After the begin call, format describes the file itself. It has to be looked at before the
    // next line overwrites it with the layout wanted for reading.
    EXPECT_NE(image.format & PNG_FORMAT_FLAG_ALPHA, 0u) << "an RGBA file";
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
    ASSERT_NE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr), 0);
    // Two frames of 16 pixels at scale 2 make 64 x 32.
    ASSERT_EQ(image.width, 64u);
    ASSERT_EQ(image.height, 32u);
    int nClear = 0;
    for (std::size_t y = 0; y < 32; ++y) {
        for (std::size_t x = 0; x < 64; ++x) {
            const std::size_t at = 4 * (64 * y + x);
            // Dividing by the scale gives the icon column, and even columns use entry 0: x = 5 is
            // column 2 and clear, x = 3 is column 1 and opaque.
            const bool bClear = x < 32 && x / 2 % 2 == 0; // entry 0 in frame 0
            ASSERT_EQ(rgba[at + 3], bClear ? 0 : 255) << "pixel (" << x << ", " << y << ")";
            nClear += bClear ? 1 : 0;
            // The opaque pixels of frame 0 are all entry 1. Joining the channels with OR gives 0
            // only when all three are 0.
            if (!bClear && x < 32) {
                EXPECT_EQ(rgba[at] | rgba[at + 1] | rgba[at + 2], 0) << "opaque black";
            }
        }
    }
    // Half of frame 0 is 128 icon pixels, each drawn as 2 x 2, which makes 512.
    EXPECT_EQ(nClear, 16 * 32);
}

TEST_F(SingleSaveCli, TheIconOfEveryRealSaveIsItsDecodedIcon) {
    if (testsupport::FixturesDir().empty()) {
        GTEST_SKIP() << "no fixture cards beside the repository";
    }
    // Counts on across the cards and so gives each PNG its own name; a repeated name would be
    // refused without --force.
    int nSaves = 0;
    for (const auto& e : fs::directory_iterator(testsupport::FixturesDir())) {
        if (e.path().extension() == ".md") {
            continue;
        }
        SCOPED_TRACE(e.path().filename().string());
        // The format comes from the file name and is also passed to the command, so the loader and
        // the tool read the card the same way.
        const CardFormat format = CardFormatFromExtension(FileExtension(e.path().string()));
        const auto card = testsupport::LoadCard(e.path().string(), format);
        for (int n = 0; n < card->CountLiveRecords(); ++n, ++nSaves) {
            const CMemRecord& rec = *card->LiveRecord(n);
            const std::string png = m_dir.File("icon" + std::to_string(nSaves) + ".png");
            const Result r = Cli({"icon", "--format", FormatName(format), e.path().string(),
                                  std::to_string(n), png});
            ASSERT_EQ(r.code, kExitDone) << r.err;
            const int nFrames = (rec.m_block[cardlayout::kIconFlagOffset] & 0x0F);
            EXPECT_TRUE(ShowsIcons(ReadPng(png), rec, nFrames, 1)) << "save " << n;
        }
    }
    // Keeps the test from passing when the folder held few cards or none and the loop compared
    // next to nothing.
    EXPECT_GT(nSaves, 40);
}

} // namespace
