#include "app/CQuillboxApp.h"
#include "gui/QtAppHost.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <string>
#include <utility>
#include <vector>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // The application is named after its executable, which also names its settings file.
    QApplication::setApplicationName(
        QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());

    // Card files named on the command line (a file manager passes the ones the user opened)
    // go into MemCard1 and MemCard2; Qt has taken its own options out by now.
    std::vector<std::string> cards;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        cards.push_back(QFile::encodeName(args[i]).toStdString());
    }

    QtAppHost host;
    CQuillboxApp app(host, std::move(cards));
    app.InitInstance();
    return 0;
}
