#include "app/CQuillboxApp.h"
#include "gui/QtAppHost.h"

#include <QApplication>
#include <QFileInfo>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // The application is named after its executable, which also names its settings file.
    QApplication::setApplicationName(
        QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());

    QtAppHost host;
    CQuillboxApp app(host);
    app.InitInstance();
    return 0;
}
