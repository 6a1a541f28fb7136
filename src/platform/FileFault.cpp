#include "platform/FileFault.h"

#include <utility>

namespace filefault {

namespace {
int g_nCountdown = 0; // operations until the first failing one; 0: not armed
int g_nFailing = 0;   // operations that fail from there on
bool g_bFired = false;
std::function<void()> g_action; // run instead of failing, when set
} // namespace

void Arm(int k, int count) {
    g_nCountdown = k > 0 ? k : 0;
    g_nFailing = count > 0 ? count : 1;
    g_bFired = false;
    g_action = nullptr;
}

void ArmAction(int k, std::function<void()> action) {
    Arm(k);
    g_action = std::move(action);
}

void Disarm() {
    g_nCountdown = 0;
    g_nFailing = 0;
    g_action = nullptr;
}

bool Fired() {
    return g_bFired;
}

bool Hit() {
    if (g_nCountdown > 1) {
        --g_nCountdown;
        return false;
    }
    if (g_nCountdown == 0 || g_nFailing == 0) {
        return false;
    }
    if (g_action) {
        const std::function<void()> action = std::exchange(g_action, nullptr);
        Disarm();
        g_bFired = true;
        action();
        return false;
    }
    if (--g_nFailing == 0) {
        g_nCountdown = 0;
    }
    g_bFired = true;
    return true;
}

} // namespace filefault
