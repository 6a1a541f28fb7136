// Two runs of quillbox-card writing one card at the same moment, each in a process of its own:
// they take turns on the card's lock, and every save is accounted for afterwards, on a card
// replaced by rename as on one written in place (a card with a second hard link).
#include "CliRun.h"

#include "CardBuilder.h"
#include "CardFiles.h"
#include "TempDir.h"
#include "cli/RunCli.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace testsupport;

// The titles of the saves a card lists, in order.
std::vector<std::string> Titles(const std::string& path) {
    std::vector<std::string> titles;
    const auto card = LoadCard(path, FormatOfName(path));
    for (const CMemRecord& rec : card->Listed()) {
        titles.push_back(rec.m_strTitle);
    }
    return titles;
}

bool Holds(const std::vector<std::string>& titles, const std::string& title) {
    return std::find(titles.begin(), titles.end(), title) != titles.end();
}

SaveSpec Named(const std::string& title) {
    return {.productCode = "SLUS-" + title, .saveId = title, .title = title};
}

// Runs both command lines at once, each in a forked process started by the same signal, and
// returns their exit codes.
std::array<int, 2> RunTogether(const std::array<std::vector<std::string>, 2>& args) {
    int gate[2];
    EXPECT_EQ(::pipe(gate), 0);
    std::array<pid_t, 2> pids{};
    for (std::size_t i = 0; i < 2; ++i) {
        pids[i] = ::fork();
        if (pids[i] == 0) {
            ::close(gate[1]);
            char c;
            static_cast<void>(::read(gate[0], &c, 1)); // returns once the parent closes its end
            std::ostringstream out;
            std::ostringstream err;
            std::istringstream in;
            ::_exit(RunCli(args[i], out, err, in));
        }
    }
    ::close(gate[0]);
    ::close(gate[1]);
    std::array<int, 2> codes{};
    for (std::size_t i = 0; i < 2; ++i) {
        int status = 0;
        ::waitpid(pids[i], &status, 0);
        codes[i] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return codes;
}

enum class Op { Copy, Move, Delete, Import };
constexpr std::array<Op, 4> kOps = {Op::Copy, Op::Move, Op::Delete, Op::Import};

const char* OpName(Op op) {
    switch (op) {
    case Op::Copy:
        return "copy";
    case Op::Move:
        return "move";
    case Op::Delete:
        return "delete";
    case Op::Import:
        return "import";
    }
    return "?";
}

// One pair of runs of op onto the card holding X, Y and Z; A and B are the saves the two runs
// bring (from cards or single-save files of their own). Checks where every save ended.
void OnePair(Op op, bool bHardLinked, const TempDir& dir) {
    const std::string card = dir.File("card.mcd");
    WriteBytes(card, NewCardFile(kFormatMCD, {Named("X"), Named("Y"), Named("Z")}));
    if (bHardLinked) {
        fs::remove(dir.File("link.mcd"));
        fs::create_hard_link(card, dir.File("link.mcd"));
    }
    std::array<std::string, 2> sources;
    const std::array<std::string, 2> brought = {"A", "B"};
    for (std::size_t i = 0; i < 2; ++i) {
        sources[i] = dir.File("src" + std::to_string(i) + ".mcd");
        WriteBytes(sources[i], NewCardFile(kFormatMCD, {Named(brought[i])}));
        if (op == Op::Import) {
            const std::string mcs = dir.File("save" + std::to_string(i) + ".mcs");
            fs::remove(mcs);
            ASSERT_EQ(clitest::Cli({"export", sources[i], "0", mcs}).code, kExitDone);
            sources[i] = mcs;
        }
    }
    std::array<std::vector<std::string>, 2> args;
    for (std::size_t i = 0; i < 2; ++i) {
        switch (op) {
        case Op::Copy:
        case Op::Move:
            args[i] = {OpName(op), sources[i], "0", card};
            break;
        case Op::Delete:
            args[i] = {"delete", card, "0"};
            break;
        case Op::Import:
            args[i] = {"import", card, sources[i]};
            break;
        }
    }
    const auto codes = RunTogether(args);
    const auto after = Titles(card);
    if (bHardLinked) {
        EXPECT_EQ(Titles(dir.File("link.mcd")), after) << "the two links part";
    }
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(codes[i], kExitDone) << args[i][0] << " run " << i;
    }
    if (op == Op::Delete) {
        // Each took the first save it saw: the two of them the first two, one after the other.
        EXPECT_EQ(after, std::vector<std::string>{"Z"});
        return;
    }
    for (const char* kept : {"X", "Y", "Z"}) {
        EXPECT_TRUE(Holds(after, kept)) << kept << " is gone";
    }
    EXPECT_EQ(after.size(), 5u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(Holds(after, brought[i])) << brought[i] << " did not arrive";
        if (op == Op::Move) {
            EXPECT_TRUE(Titles(sources[i]).empty()) << brought[i] << " is on both cards";
        }
    }
}

TEST(TwoWritersCli, EverySaveIsAccountedForAfterTwoRunsWriteOneCardAtOnce) {
    const char* env = std::getenv("QUILLBOX_TWO_WRITERS_PAIRS");
    const int nPairs = env != nullptr ? std::atoi(env) : 200;
    const TempDir dir(MemoryTempBase());
    for (const bool bHardLinked : {false, true}) {
        for (int k = 0; k < nPairs; ++k) {
            const Op op = kOps[static_cast<std::size_t>(k) % kOps.size()];
            SCOPED_TRACE(std::string(OpName(op)) + (bHardLinked ? " on a hard-linked card" : "") +
                         ", pair " + std::to_string(k));
            OnePair(op, bHardLinked, dir);
            if (testing::Test::HasFailure()) {
                return; // one pair's story is enough to read
            }
        }
    }
}

} // namespace
