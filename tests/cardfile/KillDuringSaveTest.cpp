#include "cardfile/CMemCard.h"
#include "cardfile/SingleSave.h"
#include "platform/FileFault.h"

#include "CardFiles.h"
#include "ChildProcess.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

// kill -9 at random moments of saves, on a real disk: whatever the moment, each file is as it was
// or as the save makes it (a card saved in place may be torn, and then the old one is kept whole
// in another file that its next open names), and what a killed save left beside it is gone once
// the next save into the folder is over.
namespace {

using namespace testsupport;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Kills in a run of the suite; QUILLBOX_KILL_RUNS asks for more (or fewer). Under the sanitizers
// every fork costs many times as much, so a run there makes do with fewer.
int KillCount() {
    const char* env = std::getenv("QUILLBOX_KILL_RUNS");
    const int n = env != nullptr ? std::atoi(env) : 0;
#if defined(__SANITIZE_ADDRESS__)
    constexpr int kDefault = 60;
#else
    constexpr int kDefault = 300;
#endif
    return n > 0 ? n : kDefault;
}

// The ways a save writes, each a command of the tool and the window.
enum class Kind { Rename, InPlace, Create, Export };
constexpr Kind kKinds[] = {Kind::Rename, Kind::InPlace, Kind::Create, Kind::Export};

const char* NameOf(Kind kind) {
    switch (kind) {
    case Kind::Rename:
        return "update by rename";
    case Kind::InPlace:
        return "update in place";
    case Kind::Create:
        return "new file";
    case Kind::Export:
        return "export";
    }
    return "";
}

struct Figures {
    int runs = 0;
    int old = 0;       // the file as it was (or still absent)
    int done = 0;      // the file as the save makes it
    int torn = 0;      // torn, with the old card kept
    int left = 0;      // runs that left a file beside the card until the next save
    int leftNamed = 0; // of them, runs where files could not be made without a name
    int stray = 0;     // files that the next save did not clean: must stay 0
    double saveMs = 0;
};

std::optional<Bytes> Contents(const std::string& path) {
    if (!fs::exists(path)) {
        return std::nullopt;
    }
    return ReadBytes(path);
}

// The folder of cards that the saves write into, on the disk of the system's temporary folder.
class Cards {
public:
    Cards() {
        WriteBytes(m_dir.File("card.mcd"),
                   NewCardFile(kFormatMCD, {NumberedSave(1), NumberedSave(2), NumberedSave(3)}));
        std::vector<SaveSpec> ten;
        for (int i = 0; i < 10; ++i) {
            ten.push_back(NumberedSave(i));
        }
        WriteBytes(m_dir.File("card.gme"), NewCardFile(kFormatGME, ten));
        fs::create_hard_link(m_dir.File("card.gme"), m_dir.File("link.gme"));
        m_listing = m_dir.List();
        m_listing.push_back("save.mcs");
        std::sort(m_listing.begin(), m_listing.end());
    }

    // The file that a save of this kind writes.
    std::string Target(Kind kind) const {
        switch (kind) {
        case Kind::Rename:
            return m_dir.File("card.mcd");
        case Kind::InPlace:
            return m_dir.File("card.gme");
        case Kind::Create:
            return m_dir.File("new.mem");
        case Kind::Export:
            return m_dir.File("save.mcs");
        }
        return {};
    }

    // A save of that kind, in the folder at base (this one, or a copy of it), up to the moment it
    // starts writing: calling what it returns writes. Each save changes what it writes: a save
    // taken out of the card or put back, another save exported.
    std::function<void()> Prepare(Kind kind, const fs::path& base, int n) const {
        const auto at = [&](const char* name) { return (base / name).string(); };
        if (kind == Kind::Create || kind == Kind::Export) {
            auto card = std::shared_ptr<CMemCard>(LoadCard(at("card.mcd"), kFormatMCD));
            if (kind == Kind::Create) {
                return [card, path = at("new.mem")] { card->CreateNewFile(path, kFormatMEM); };
            }
            // Another save than the file holds now.
            const std::string path = at("save.mcs");
            const std::optional<Bytes> now = Contents(path);
            const int count = card->CountLiveRecords();
            const CMemRecord* rec = card->LiveRecord(n % count);
            for (int i = 0; i < count && now == McsBytes(*rec); ++i) {
                rec = card->LiveRecord((n + i + 1) % count);
            }
            return [card, rec, path] { WriteMcs(*rec, path, true); };
        }
        const CardFormat format = kind == Kind::Rename ? kFormatMCD : kFormatGME;
        const std::string path = at(kind == Kind::Rename ? "card.mcd" : "card.gme");
        auto card = std::shared_ptr<CMemCard>(LoadCard(path, format));
        if (card->CountLiveRecords() > 2) {
            card->DeleteRecord(0);
        } else {
            card->AppendCopy(*MakeRecord(NumberedSave(20 + n % 7), 0), card->CountLiveRecords());
        }
        return [card, path, format] { card->SaveFile(path, format); };
    }

    // What the save would leave in the file: the same save made on a copy of the folder.
    std::optional<Bytes> Expected(Kind kind, int n) const {
        const TempDir scratch(MemoryTempBase());
        for (const std::string& name : m_dir.List()) {
            if (!name.starts_with(".")) {
                fs::copy_file(m_dir.Path() / name, scratch.Path() / name);
            }
        }
        Prepare(kind, scratch.Path(), n)();
        return ReadBytes((scratch.Path() / fs::path(Target(kind)).filename()).string());
    }

    // Files that are not the cards and their link and export.
    std::vector<std::string> Others() const {
        std::vector<std::string> others;
        for (const std::string& name : m_dir.List()) {
            if (!std::binary_search(m_listing.begin(), m_listing.end(), name)) {
                others.push_back(name);
            }
        }
        return others;
    }

    const TempDir& Dir() const { return m_dir; }

private:
    TempDir m_dir; // not in memory: the point is what a real disk is left with
    std::vector<std::string> m_listing;
};

TEST(KillDuringSave, AnyMomentLeavesTheOldOrTheNewFileAndNothingTheNextSaveKeeps) {
    Cards cards;
    std::mt19937 random(20240611);
    Figures figures[std::size(kKinds)];

    // How long each kind of save takes here, so that the kills fall over the whole of it.
    for (std::size_t i = 0; i < std::size(kKinds); ++i) {
        const Kind kind = kKinds[i];
        const auto save = cards.Prepare(kind, cards.Dir().Path(), 0);
        const auto start = Clock::now();
        save();
        figures[i].saveMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    fs::remove(cards.Target(Kind::Create));
    ASSERT_TRUE(cards.Others().empty());

    const int kills = KillCount();
    for (int n = 0; n < kills; ++n) {
        const std::size_t i = static_cast<std::size_t>(n) % std::size(kKinds);
        const Kind kind = kKinds[i];
        Figures& f = figures[i];
        SCOPED_TRACE(std::string(NameOf(kind)) + ", kill " + std::to_string(n));
        const std::string target = cards.Target(kind);
        if (kind == Kind::Create) {
            fs::remove(target);
        }
        const std::optional<Bytes> before = Contents(target);
        const std::optional<Bytes> after = cards.Expected(kind, 2 * n);
        ASSERT_NE(before, after);

        // Anywhere from the start of the save to a little past its end.
        std::uniform_int_distribution<int> delay(0, static_cast<int>(f.saveMs * 1300) + 50);
        std::function<void()> save;
        // Every other round as on a file system that cannot make files without a name.
        const bool bNamed = n / static_cast<int>(std::size(kKinds)) % 2 == 1;
        ChildProcess child(
            [&] {
                filefault::SetNoUnnamedFiles(bNamed);
                save = cards.Prepare(kind, cards.Dir().Path(), 2 * n);
            },
            [&] { save(); });
        ASSERT_TRUE(child.WaitReady());
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        child.Kill();
        child.Wait();
        ++f.runs;

        const std::optional<Bytes> now = Contents(target);
        if (now == before) {
            ++f.old;
        } else if (now == after) {
            ++f.done;
        } else {
            // Only a save in place may tear its file, and then the old card is kept.
            ASSERT_EQ(kind, Kind::InPlace);
            const auto card = LoadCard(target, kFormatGME);
            ASSERT_TRUE(card->m_interruptedSaveCopy.has_value());
            ASSERT_EQ(Contents(*card->m_interruptedSaveCopy), before);
            ++f.torn;
            // The user has the old card back as the note says, and removes the copy.
            WriteBytes(target, *before);
            fs::remove(*card->m_interruptedSaveCopy);
        }
        auto others = cards.Others();
        std::erase(others, fs::path(target).filename().string());
        f.left += others.empty() ? 0 : 1;
        f.leftNamed += others.empty() || !bNamed ? 0 : 1;

        // The next save into the folder, of the same kind, goes through and cleans up.
        if (kind == Kind::Create) {
            fs::remove(target);
        }
        cards.Prepare(kind, cards.Dir().Path(), 2 * n + 1)();
        if (kind == Kind::Create) {
            ASSERT_EQ(Contents(target), after);
            fs::remove(target);
        }
        others = cards.Others();
        f.stray += static_cast<int>(others.size());
        for (const std::string& name : others) {
            ADD_FAILURE() << name << " was left";
        }
    }

    for (std::size_t i = 0; i < std::size(kKinds); ++i) {
        const Figures& f = figures[i];
        std::cout << NameOf(kKinds[i]) << " (a save takes " << f.saveMs << " ms): " << f.runs
                  << " kills; file as before " << f.old << ", as saved " << f.done << ", torn with "
                  << "the old card kept " << f.torn << "; left a file until the next save "
                  << f.left << " (" << f.leftNamed << " without unnamed files), left one after it "
                  << f.stray << "\n";
        EXPECT_EQ(f.old + f.done + f.torn, f.runs);
        EXPECT_EQ(f.stray, 0);
    }
}

} // namespace
