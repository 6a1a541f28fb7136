#pragma once

#include "platform/ISettingsStore.h"

#include <memory>
#include <string>

class CDialog;

// What the application object needs of the platform: a modal run of its main dialog and the
// per-user settings store.
class IAppHost {
public:
    virtual ~IAppHost() = default;

    // Builds the dialog's window from its template, runs it modally and returns how it ended.
    // When the dialog ends, the window is hidden, then WM_DESTROY is delivered to the dialog
    // (its save prompts run there), then the window goes away.
    virtual int RunModalDialog(CDialog& dlg) = 0;

    // The per-user store under a registry key (the organisation), for this application's name.
    virtual std::unique_ptr<ISettingsStore> OpenSettingsStore(const std::string& registryKey) = 0;

    // The base name of the executable.
    virtual std::string GetAppName() const = 0;
};
