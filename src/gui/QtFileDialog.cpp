#include "gui/QtFileDialog.h"
#include "gui/Utf8.h"

#include "gui/FileFilterProxyModel.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>

std::optional<std::string> QtFileDialog::Run(const FileDialogRequest& request, QWidget* parent) {
    const FileFilter filter = FileFilter::Parse(request.filter);

    QFileDialog dialog(parent);
    // A native dialog would take its patterns from the descriptions.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (request.bOpenFileDialog) {
        // The named file need not exist: the program reports a missing file itself.
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::AnyFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite,
                         (request.flags & OFN_OVERWRITEPROMPT) == 0);
    }
    if (!request.defExt.empty()) {
        dialog.setDefaultSuffix(Utf8(request.defExt));
    }

    auto* proxy = new FileFilterProxyModel(filter, &dialog);
    dialog.setProxyModel(proxy);
    auto* files = qobject_cast<QFileSystemModel*>(proxy->sourceModel());

    // The dialog reads patterns out of the names it is given (and in save mode puts the first
    // one's extension on the typed name when the type changes), and it simplifies their
    // blanks. So it gets plain names that hold no pattern, the list shows the descriptions as
    // written, and the filtering is the proxy's.
    QStringList placeholders;
    for (std::size_t i = 0; i < filter.Entries().size(); ++i) {
        placeholders.push_back(QStringLiteral("filter%1").arg(i));
    }
    auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    if (!placeholders.isEmpty()) {
        dialog.setNameFilters(placeholders);
        if (types && types->count() == placeholders.size()) {
            for (int i = 0; i < types->count(); ++i) {
                types->setItemText(i,
                                   Utf8(filter.Entries()[static_cast<std::size_t>(i)].description));
            }
        }
    }
    // Whenever the dialog sets its name filters (at start and on every choice of the type),
    // they are taken back and the choice goes to the proxy. Our connection comes after the
    // dialog's, so it runs after it.
    auto takeOver = [proxy, files](int nIndex) {
        if (files) {
            files->setNameFilters({});
        }
        proxy->SetEntry(nIndex);
    };
    takeOver(0);
    if (types) {
        QObject::connect(types, &QComboBox::activated, &dialog, takeOver);
    }

    if (!request.fileName.empty()) {
        const QFileInfo initial(Utf8(request.fileName));
        if (initial.isAbsolute() || request.fileName.find('/') != std::string::npos) {
            dialog.setDirectory(initial.absolutePath());
        }
        dialog.selectFile(initial.fileName());
    }

    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) {
        return std::string();
    }
    return QDir::toNativeSeparators(chosen.front()).toStdString();
}
