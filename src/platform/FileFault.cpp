#include "platform/FileFault.h"

#include <cstdlib>
#include <utility>

namespace filefault {

namespace {
int g_nCountdown = 0; // operations until the first failing one; 0: not armed
int g_nFailing = 0;   // operations that fail from there on
bool g_bFired = false;
std::function<void()> g_action; // run instead of failing, when set
std::function<void()> g_cut;    // run where the program is cut off, when set
bool g_bNoUnnamed = false;
} // namespace

void Arm(int k, int count) {
    g_nCountdown = k > 0 ? k : 0;
    g_nFailing = count > 0 ? count : 1;
    g_bFired = false;
    g_action = nullptr;
    g_cut = nullptr;
}

void ArmAction(int k, std::function<void()> action) {
    Arm(k);
    g_action = std::move(action);
}

void ArmCut(int k, std::function<void()> cut) {
    Arm(k);
    g_cut = std::move(cut);
}

void Disarm() {
    g_nCountdown = 0;
    g_nFailing = 0;
    g_action = nullptr;
    g_cut = nullptr;
}

bool Fired() {
    return g_bFired;
}

void SetNoUnnamedFiles(bool bNone) {
    g_bNoUnnamed = bNone;
}

bool NoUnnamedFiles() {
    return g_bNoUnnamed;
}

Outcome Next() {
    if (g_nCountdown > 1) {
        --g_nCountdown;
        return Outcome::Proceed;
    }
    if (g_nCountdown == 0 || g_nFailing == 0) {
        return Outcome::Proceed;
    }
    if (g_action) {
        const std::function<void()> action = std::exchange(g_action, nullptr);
        Disarm();
        g_bFired = true;
        action();
        return Outcome::Proceed;
    }
    g_bFired = true;
    if (g_cut) {
        return Outcome::Cut;
    }
    if (--g_nFailing == 0) {
        g_nCountdown = 0;
    }
    return Outcome::Fail;
}

bool Hit() {
    const Outcome outcome = Next();
    if (outcome == Outcome::Cut) {
        Cut();
    }
    return outcome == Outcome::Fail;
}

void Cut() {
    const std::function<void()> cut = std::exchange(g_cut, nullptr);
    Disarm();
    if (cut) {
        cut();
    }
    // A cut that came back would let the program go on as if nothing had happened.
    std::abort();
}

} // namespace filefault
