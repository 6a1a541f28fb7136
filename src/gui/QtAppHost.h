#pragma once

#include "platform/IAppHost.h"

// The application's platform on Qt: modal dialogs in real windows, the settings store on
// QSettings. A QApplication must exist first; the dialogs' modal loops are the only loops the
// program runs.
class QtAppHost : public IAppHost {
public:
    int RunModalDialog(CDialog& dlg) override;
    std::unique_ptr<ISettingsStore> OpenSettingsStore(const std::string& registryKey) override;
    // The executable's file name without its extension.
    std::string GetAppName() const override;
};
