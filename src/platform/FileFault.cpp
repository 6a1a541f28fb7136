#include "platform/FileFault.h"

namespace filefault {

namespace {
int g_nCountdown = 0; // 0: not armed
bool g_bFired = false;
} // namespace

void Arm(int k) {
    g_nCountdown = k > 0 ? k : 0;
    g_bFired = false;
}

void Disarm() {
    g_nCountdown = 0;
}

bool Fired() {
    return g_bFired;
}

bool Hit() {
    if (g_nCountdown == 0) {
        return false;
    }
    if (--g_nCountdown == 0) {
        g_bFired = true;
        return true;
    }
    return false;
}

} // namespace filefault
