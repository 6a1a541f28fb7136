#include "gui/ListViewWidget.h"

#include <QMimeData>

#include "gui/BitmapImage.h"
#include "gui/Utf8.h"

#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

constexpr int kTextRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kGreyedRole = Qt::UserRole + 2;
constexpr int kNoteRole = Qt::UserRole + 3; // UTF-8, shown as the tool tip

// An entry whose icon is looked up in its list's image list whenever it is drawn.
class ListViewItem : public QListWidgetItem {
public:
    ListViewItem(const std::string& text, int nImage) {
        setText(DisplayText(text));
        setData(kTextRole, QByteArray::fromStdString(text));
        setData(kImageRole, nImage);
        setFlags(flags() | Qt::ItemIsEditable);
    }

    QVariant data(int role) const override {
        if (role == Qt::DecorationRole) {
            const auto* owner = static_cast<const ListViewWidget*>(listWidget());
            const QPixmap icon = owner ? owner->SmallIcon(data(kImageRole).toInt()) : QPixmap();
            return icon.isNull() ? QVariant() : QVariant(icon);
        }
        if (role == Qt::ForegroundRole && data(kGreyedRole).toBool() && listWidget()) {
            // Asked each time it is drawn, so that it follows a change of palette.
            return listWidget()->palette().brush(QPalette::Disabled, QPalette::Text);
        }
        if (role == Qt::ToolTipRole) {
            // The entry's own tool tip (its whole title), then its note on a line of its own.
            const QString tip = QListWidgetItem::data(role).toString();
            const QByteArray note = data(kNoteRole).toByteArray();
            if (note.isEmpty()) {
                return tip.isEmpty() ? QVariant() : QVariant(tip);
            }
            const QString noteText = QString::fromUtf8(note);
            return tip.isEmpty() ? noteText : tip + QLatin1Char('\n') + noteText;
        }
        return QListWidgetItem::data(role);
    }

private:
    // Entries are UTF-8 text. Bytes that are not UTF-8 show as the replacement character, and
    // so does a control character, which would otherwise break the label.
    static QString DisplayText(const std::string& text) {
        QString shown = Utf8(text);
        for (QChar& c : shown) {
            if (c.category() == QChar::Other_Control) {
                c = QChar(QChar::ReplacementCharacter);
            }
        }
        return shown;
    }
};

// Lets the user edit a label in place but never keeps the edited text: the window handles no
// label-editing notification.
class DiscardingEditDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}
};

} // namespace

ListViewWidget::ListViewWidget(QWidget* parent, bool bEditLabels) : QListWidget(parent) {
    setViewMode(QListView::ListMode);
    setFlow(QListView::TopToBottom);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setIconSize(QSize(16, 16));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // An entry can be dragged onto the other slot's button, which copies the save there; the
    // list itself takes no drops.
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    setItemDelegate(new DiscardingEditDelegate(this));
    setEditTriggers(bEditLabels
                        ? (QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed)
                        : QAbstractItemView::NoEditTriggers);

    KeepFocusUnset();
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { Notify(LVN_ITEMCHANGED); });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { Notify(LVN_ITEMCHANGED); });
}

QStringList ListViewWidget::mimeTypes() const {
    return {QString::fromLatin1(SaveMimeType())};
}

QMimeData* ListViewWidget::mimeData(const QList<QListWidgetItem*>& items) const {
    if (items.isEmpty()) {
        return nullptr;
    }
    auto* pData = new QMimeData;
    pData->setData(QString::fromLatin1(SaveMimeType()), QByteArray::number(row(items.front())));
    return pData;
}

int ListViewWidget::InsertEntry(int nIndex, const std::string& text, int nImage) {
    if (nIndex < 0) {
        return -1;
    }
    const int row = std::min(nIndex, count());
    ++m_nQuiet;
    insertItem(row, new ListViewItem(text, nImage));
    --m_nQuiet;
    return row;
}

bool ListViewWidget::RemoveEntry(int nIndex) {
    if (nIndex < 0 || nIndex >= count()) {
        return false;
    }
    const int current = currentRow();
    std::vector<int> selected;
    for (const QModelIndex& index : selectionModel()->selectedIndexes()) {
        if (index.row() != nIndex) {
            selected.push_back(index.row() > nIndex ? index.row() - 1 : index.row());
        }
    }
    ++m_nQuiet;
    delete takeItem(nIndex);
    RestoreState(current == nIndex ? -1 : (current > nIndex ? current - 1 : current), selected);
    --m_nQuiet;
    return true;
}

void ListViewWidget::RemoveAll() {
    ++m_nQuiet;
    clear();
    KeepFocusUnset();
    --m_nQuiet;
}

void ListViewWidget::KeepFocusUnset() {
    // A view whose current item was never set makes its first item current when it gains
    // the focus; here an entry only gets the focus from the user or the program.
    setCurrentIndex(QModelIndex());
}

void ListViewWidget::RestoreState(int nCurrent, const std::vector<int>& selected) {
    QItemSelectionModel* selection = selectionModel();
    selection->setCurrentIndex(nCurrent >= 0 ? model()->index(nCurrent, 0) : QModelIndex(),
                               QItemSelectionModel::NoUpdate);
    QItemSelection keep;
    for (int row : selected) {
        const QModelIndex index = model()->index(row, 0);
        keep.select(index, index);
    }
    selection->select(keep, QItemSelectionModel::ClearAndSelect);
}

std::string ListViewWidget::EntryText(int nIndex) const {
    const QListWidgetItem* entry = item(nIndex);
    return entry ? entry->data(kTextRole).toByteArray().toStdString() : std::string();
}

int ListViewWidget::EntryImage(int nIndex) const {
    const QListWidgetItem* entry = item(nIndex);
    return entry ? entry->data(kImageRole).toInt() : -1;
}

bool ListViewWidget::SetEntryToolTip(int nIndex, const std::string& text) {
    QListWidgetItem* entry = item(nIndex);
    if (!entry) {
        return false;
    }
    entry->setToolTip(Utf8(text));
    return true;
}

void ListViewWidget::SetEntryGreyed(int nIndex, bool bGreyed, const std::string& note) {
    QListWidgetItem* entry = item(nIndex);
    if (entry == nullptr) {
        return;
    }
    entry->setData(kGreyedRole, bGreyed);
    entry->setData(kNoteRole, QByteArray::fromStdString(note));
}

int ListViewWidget::NextEntry(int nStart, UINT nFlags) const {
    const int current = currentRow();
    for (int row = std::max(nStart + 1, 0); row < count(); ++row) {
        if ((nFlags & LVNI_FOCUSED) && row != current) {
            continue;
        }
        if ((nFlags & LVNI_SELECTED) && !selectionModel()->isSelected(model()->index(row, 0))) {
            continue;
        }
        return row;
    }
    return -1;
}

void ListViewWidget::SetImageList(HIMAGELIST hImageList, int nType) {
    // List mode shows only the small icons.
    if (nType != LVSIL_SMALL) {
        return;
    }
    m_hSmall = std::move(hImageList);
    m_iconCache.clear();
    scheduleDelayedItemsLayout();
    viewport()->update();
}

HIMAGELIST ListViewWidget::GetImageList(int nType) const {
    return nType == LVSIL_SMALL ? m_hSmall : nullptr;
}

QPixmap ListViewWidget::SmallIcon(int nImage) const {
    if (!m_hSmall) {
        return QPixmap();
    }
    const std::vector<CBitmap>& images = m_hSmall->images;
    if (nImage < 0 || static_cast<std::size_t>(nImage) >= images.size()) {
        QPixmap blank(iconSize());
        blank.fill(Qt::transparent);
        return blank;
    }
    // Image lists only grow, so what was converted once stays right until the list is replaced.
    while (m_iconCache.size() <= static_cast<std::size_t>(nImage)) {
        m_iconCache.push_back(
            QPixmap::fromImage(BitmapImage::ToQImage(images[m_iconCache.size()])));
    }
    return m_iconCache[static_cast<std::size_t>(nImage)];
}

void ListViewWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    QListWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) {
        Notify(NM_DBLCLK);
    }
}

void ListViewWidget::contextMenuEvent(QContextMenuEvent* event) {
    // Only the mouse makes a right click; the keyboard's menu key is another message.
    if (event->reason() == QContextMenuEvent::Mouse) {
        event->accept();
        Notify(NM_RCLICK);
    } else {
        QListWidget::contextMenuEvent(event);
    }
}

void ListViewWidget::Notify(int nCode) {
    if (m_nQuiet == 0 && m_notifier) {
        m_notifier(nCode);
    }
}
