#pragma once

#include "platform/IAppHost.h"

#include <string>
#include <utility>
#include <vector>

// The application: runs the main window modally and, once it has ended, writes the one
// per-user value the program keeps.
class CQuillboxApp {
public:
    // startPaths: card files to open when the window starts, MemCard1's first.
    explicit CQuillboxApp(IAppHost& host, std::vector<std::string> startPaths = {})
        : m_host(host), m_startPaths(std::move(startPaths)) {}
    CQuillboxApp(const CQuillboxApp&) = delete;
    CQuillboxApp& operator=(const CQuillboxApp&) = delete;

    // Always false: there is no message loop of the application's own to start afterwards.
    bool InitInstance();

private:
    IAppHost& m_host;
    std::vector<std::string> m_startPaths;
};
