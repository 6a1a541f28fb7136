#include "gui/ListViewWidget.h"

#include "gui/BitmapImage.h"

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
            const QByteArray note = data(kNoteRole).toByteArray();
            return note.isEmpty() ? QVariant() : QVariant(QString::fromUtf8(note));
        }
        return QListWidgetItem::data(role);
    }

private:
    // Entries are save titles: bytes, not UTF-8. Printable ASCII shows as it is; any other
    // byte (a Shift-JIS code the title conversion left alone) shows as the replacement
    // character rather than as whatever it happens to mean in some code page.
    static QString DisplayText(const std::string& text) {
        QString shown;
        shown.reserve(static_cast<qsizetype>(text.size()));
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            shown +=
                (byte >= 0x20 && byte <= 0x7E) ? QChar(byte) : QChar(QChar::ReplacementCharacter);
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
