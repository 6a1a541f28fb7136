// Every command of quillbox-card on a card file whose content is another container than its name
// says: each must read it, and write it back, as what it holds, exactly as if the user had named
// that container.
#include "CliRun.h"

#include "CardFiles.h"
#include "TempDir.h"
#include "cardfile/CardFormat.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using clitest::Cli;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

// A real card in the container it holds, and the name it goes by.
struct Misnamed {
    const char* fixture; // in the fixture folder
    CardFormat holds;    // the container written from it (the fixture's own for an image)
    const char* name;    // a name that says another container
};

const Misnamed kMisnamed[] = {
    {"two-block-saves.mcr", kFormatMC, "card.gme"},
    {"two-block-saves.mcr", kFormatMC, "card.mem"},
    {"two-block-saves.mcr", kFormatMC, "card.mlb"},
    {"dexdrive-fragmented-chain.gme", kFormatGME, "card.mcr"},
    {"two-block-saves.mcr", kFormatGME, "card.mlb"},
    {"one-deleted.mcr", kFormatMEM, "card.vgs"},
    {"one-deleted.mcr", kFormatMEM, "card.gme"},
};

// A command over one misnamed card CARD beside a correctly named card OTHER and a single-save
// file SAVE. format is the flag naming CARD's container ("--format=gme"), or empty.
struct Command {
    const char* what;
    std::function<std::vector<std::string>(const std::string& card, const std::string& other,
                                           const std::string& save, const std::string& out,
                                           const std::string& format)>
        args;
};

std::vector<std::string> With(std::vector<std::string> words, const std::string& flag) {
    if (!flag.empty()) {
        words.insert(words.begin() + 1, flag);
    }
    return words;
}

const Command kCommands[] = {
    {"list",
     [](auto& c, auto&, auto&, auto&, auto& f) {
         return With({"list", c}, f);
     }},
    {"list --json",
     [](auto& c, auto&, auto&, auto&, auto& f) {
         return With({"list", "--json", c}, f);
     }},
    {"check",
     [](auto& c, auto&, auto&, auto&, auto& f) {
         return With({"check", c}, f);
     }},
    {"convert",
     [](auto& c, auto&, auto&, auto& o, auto& f) {
         return With({"convert", "--to=ddf", c, o + ".ddf"},
                     f.empty() ? "" : "--from" + f.substr(8));
     }},
    {"copy from it",
     [](auto& c, auto& other, auto&, auto&, auto& f) {
         return With({"copy", c, "0", other}, f.empty() ? "" : "--from" + f.substr(8));
     }},
    {"copy onto it",
     [](auto& c, auto& other, auto&, auto&, auto& f) {
         return With({"copy", other, "0", c}, f.empty() ? "" : "--to" + f.substr(8));
     }},
    {"move from it",
     [](auto& c, auto& other, auto&, auto&, auto& f) {
         return With({"move", c, "0", other}, f.empty() ? "" : "--from" + f.substr(8));
     }},
    {"move onto it",
     [](auto& c, auto& other, auto&, auto&, auto& f) {
         return With({"move", other, "0", c}, f.empty() ? "" : "--to" + f.substr(8));
     }},
    {"delete",
     [](auto& c, auto&, auto&, auto&, auto& f) {
         return With({"delete", c, "0"}, f);
     }},
    {"clear",
     [](auto& c, auto&, auto&, auto&, auto& f) {
         return With({"clear", c}, f);
     }},
    {"undelete",
     [](auto& c, auto&, auto&, auto&, auto& f) {
         return With({"undelete", c, "0"}, f);
     }},
    {"export",
     [](auto& c, auto&, auto&, auto& o, auto& f) {
         return With({"export", c, "0", o + ".mcs"}, f);
     }},
    {"icon",
     [](auto& c, auto&, auto&, auto& o, auto& f) {
         return With({"icon", c, "0", o + ".png"}, f);
     }},
    {"import",
     [](auto& c, auto&, auto& s, auto&, auto& f) {
         return With({"import", c, s}, f);
     }},
};

// What a run left behind, with the folder it ran in taken out of its words: the same in both
// folders means the same work was done.
struct Outcome {
    int code = 0;
    std::string out;
    std::string err;
    std::vector<std::uint8_t> card;
    std::vector<std::uint8_t> other;
    std::vector<std::uint8_t> written; // convert's, export's or icon's file
    bool bNoted = false;               // told that the content overruled the name
};

std::string Without(std::string text, const std::string& folder) {
    for (auto at = text.find(folder); at != std::string::npos; at = text.find(folder)) {
        text.erase(at, folder.size());
    }
    return text;
}

// The line that tells the user the content overruled the name says nothing about the work.
std::string WithoutNote(const std::string& text) {
    std::istringstream in(text);
    std::string kept;
    for (std::string line; std::getline(in, line);) {
        if (line.find(" its name says;") == std::string::npos) {
            kept += line + '\n';
        }
    }
    return kept;
}

Outcome RunOn(const Misnamed& m, const Command& c, bool bNamed) {
    TempDir dir;
    const std::string card = dir.File(m.name);
    const std::string other = dir.File("other.mcd");
    const std::string save = dir.File("save.mcs");
    const std::string out = dir.File("out");
    const fs::path fixture = testsupport::FixturesDir() / m.fixture;
    // The card as its container holds it, made by the tool itself from the real card.
    if (FormatOfName(fixture.string()) == m.holds) {
        fs::copy_file(fixture, card);
    } else {
        const std::string made = dir.File(std::string("made.") + FormatName(m.holds));
        EXPECT_EQ(Cli({"convert", "--to=" + FormatName(m.holds), fixture.string(), made}).code, 0);
        fs::rename(made, card);
    }
    fs::copy_file(testsupport::FixturesDir() / "three-block-ff-free.mcd", other);
    EXPECT_EQ(
        Cli({"export", (testsupport::FixturesDir() / "full-15-saves-jp.mcr").string(), "7", save})
            .code,
        0);

    const std::string flag = bNamed ? "--format=" + FormatName(m.holds) : "";
    const auto r = Cli(c.args(card, other, save, out, flag));
    const std::string folder = dir.Path().string() + "/";
    Outcome o{r.code,          Without(r.out, folder), WithoutNote(Without(r.err, folder)),
              ReadBytes(card), ReadBytes(other),       {}};
    o.bNoted = r.err.find(" its name says;") != std::string::npos;
    if (std::string(c.what) == "list --json" && r.code == 0) {
        o.out = nlohmann::json::parse(r.out).at("saves").dump();
    }
    for (const char* ext : {".ddf", ".mcs", ".png"}) {
        if (fs::exists(out + ext)) {
            o.written = ReadBytes(out + ext);
        }
    }
    return o;
}

TEST(MisnamedCardCli, EveryCommandTreatsACardAsTheContainerItHoldsWhateverItsName) {
    if (testsupport::FixturesDir().empty()) {
        GTEST_SKIP() << "no fixture cards beside the repository";
    }
    for (const Misnamed& m : kMisnamed) {
        for (const Command& c : kCommands) {
            SCOPED_TRACE(std::string(m.name) + " holding " + FormatName(m.holds) + ": " + c.what);
            const Outcome named = RunOn(m, c, true);
            const Outcome found = RunOn(m, c, false);
            EXPECT_EQ(found.code, named.code);
            EXPECT_EQ(found.out, named.out);
            EXPECT_EQ(found.err, named.err);
            EXPECT_TRUE(found.card == named.card) << "the card was written otherwise";
            EXPECT_TRUE(found.other == named.other) << "the other card was written otherwise";
            EXPECT_TRUE(found.written == named.written) << "the file made differs";
            EXPECT_TRUE(found.bNoted) << "the user was not told what the file holds";
            // Written back, it is still the container it was: its length and signature.
            const std::size_t want = ImageHeaderSize(m.holds) + cardlayout::kImageSize;
            EXPECT_EQ(found.card.size(), want);
        }
    }
}

} // namespace
