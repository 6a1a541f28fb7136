/*
 * Answers the application's platform calls, making a fresh dialog host or settings store each
 * time. Both get the executable's name up to its last dot: tool.v2.exe gives tool.v2.
 */
#include "gui/QtAppHost.h"

#include "gui/QtDialogHost.h"
#include "gui/QtSettingsStore.h"

#include <QCoreApplication>
#include <QFileInfo>

int QtAppHost::RunModalDialog(CDialog& dlg) {
    QtDialogHost host(dlg, GetAppName());
    return host.DoModal();
}

std::unique_ptr<ISettingsStore> QtAppHost::OpenSettingsStore(const std::string& registryKey) {
    return std::make_unique<QtSettingsStore>(registryKey, GetAppName());
}

std::string QtAppHost::GetAppName() const {
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString();
}
