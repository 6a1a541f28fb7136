/*
 * Narrows a file system model to its folders and the files that FileFilter::Matches accepts for
 * the chosen entry.
 */
#include "gui/FileFilterProxyModel.h"

#include <QFileSystemModel>

FileFilterProxyModel::FileFilterProxyModel(FileFilter filter, QObject* parent)
    : QSortFilterProxyModel(parent), m_filter(std::move(filter)) {}

void FileFilterProxyModel::SetEntry(int nIndex) {
    if (nIndex != m_nEntry) {
        m_nEntry = nIndex;
        invalidateFilter();
    }
}

bool FileFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    // Without a file system model as source, every row passes.
    if (!files) {
        return true;
    }
    const QModelIndex index = files->index(sourceRow, 0, sourceParent);
    // Folders skip the filter so that the user can still browse into them.
    if (files->isDir(index)) {
        return true;
    }
    return m_filter.Matches(m_nEntry, files->fileName(index).toStdString());
}
