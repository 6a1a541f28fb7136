#pragma once

#include "platform/IAppHost.h"

// The application: runs the main window modally and, once it has ended, writes the one
// per-user value the program keeps.
class CQuillboxApp {
public:
    explicit CQuillboxApp(IAppHost& host) : m_host(host) {}
    CQuillboxApp(const CQuillboxApp&) = delete;
    CQuillboxApp& operator=(const CQuillboxApp&) = delete;

    // Always false: there is no message loop of the application's own to start afterwards.
    bool InitInstance();

private:
    IAppHost& m_host;
};
