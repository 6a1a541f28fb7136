#pragma once

#include "gui/FileFilter.h"

#include <QSortFilterProxyModel>

// Shows the folders of a file system model and the files that match one entry of a file
// filter. The file dialog's own name filters take their patterns from the descriptions' text,
// which here is only to be shown, so the filtering is done here instead.
class FileFilterProxyModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    FileFilterProxyModel(FileFilter filter, QObject* parent);

    void SetEntry(int nIndex);
    int Entry() const { return m_nEntry; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    FileFilter m_filter;
    int m_nEntry = 0;
};
