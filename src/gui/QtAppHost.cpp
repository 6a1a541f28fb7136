#include "gui/QtAppHost.h"

#include "gui/QtDialogHost.h"
#include "gui/QtSettingsStore.h"

#include <QApplication>
#include <QFileInfo>

QtAppHost::QtAppHost() {
    // The modal loops are the program's only loops; hiding the main window before its save
    // prompts must not quit them.
    QApplication::setQuitOnLastWindowClosed(false);
}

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
