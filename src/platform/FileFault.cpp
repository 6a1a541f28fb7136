#include "platform/FileFault.h"

namespace filefault {

namespace {
int g_nCountdown = 0; // operations until the first failing one; 0: not armed
int g_nFailing = 0;   // operations that fail from there on
bool g_bFired = false;
} // namespace

void Arm(int k, int count) {
    g_nCountdown = k > 0 ? k : 0;
    g_nFailing = count > 0 ? count : 1;
    g_bFired = false;
}

void Disarm() {
    g_nCountdown = 0;
    g_nFailing = 0;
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
    if (--g_nFailing == 0) {
        g_nCountdown = 0;
    }
    g_bFired = true;
    return true;
}

} // namespace filefault
