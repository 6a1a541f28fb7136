#pragma once

#include "platform/CImageList.h"
#include "platform/WinTypes.h"

#include <QListWidget>
#include <QPixmap>

#include <functional>
#include <string>
#include <vector>

// A list view in list mode: small icons with their labels in columns, one selected entry at
// most. Its current item is the entry with the focus, its selected items the selection; the
// two are kept apart as the platform keeps them, also when entries are removed. Icons are taken
// from the small image list when an entry is drawn, so an image list handed over later, or
// images added to it later, show as they would on the platform.
class ListViewWidget : public QListWidget {
    Q_OBJECT
public:
    // Receives NM_RCLICK, NM_DBLCLK and LVN_ITEMCHANGED.
    using Notifier = std::function<void(int nCode)>;

    explicit ListViewWidget(QWidget* parent, bool bEditLabels);

    // The type of what an entry dragged out of the list carries: its row, as text.
    static const char* SaveMimeType() { return "application/x-quillbox-save-entry"; }

    void SetNotifier(Notifier notifier) { m_notifier = std::move(notifier); }

    int InsertEntry(int nIndex, const std::string& text, int nImage);
    bool RemoveEntry(int nIndex);
    void RemoveAll();
    std::string EntryText(int nIndex) const;
    int EntryImage(int nIndex) const;
    bool SetEntryToolTip(int nIndex, const std::string& text);
    // Shows an entry's text in the palette's disabled colour, or as usual, and gives it a tool
    // tip (empty: none).
    void SetEntryGreyed(int nIndex, bool bGreyed, const std::string& note);
    int NextEntry(int nStart, UINT nFlags) const;

    void SetImageList(HIMAGELIST hImageList, int nType);
    HIMAGELIST GetImageList(int nType) const;

    // The icon of image nImage of the small image list: null without an image list, blank
    // for an index the list does not hold.
    QPixmap SmallIcon(int nImage) const;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void Notify(int nCode);
    // Puts the focus and the selection back after a removal, which Qt would otherwise move
    // on to a neighbour.
    void RestoreState(int nCurrent, const std::vector<int>& selected);
    void KeepFocusUnset();

    Notifier m_notifier;
    int m_nQuiet = 0; // our own changes of the entries bring no notifications
    HIMAGELIST m_hSmall;
    mutable std::vector<QPixmap> m_iconCache;
};
