/*
 * Runs a CDialog in a Qt window and answers the calls its handlers make meanwhile. The constructor
 * wraps the template's controls in peers, which the id lookups then hand out. DoModal attaches
 * this host to the dialog, feeds it the window's events and runs the modal loop; EndDialog records
 * the result and leaves that loop. Two flags tie them together: m_bEnded stops further events and
 * results, and m_bRunning tells EndDialog whether there is a loop to leave. m_bEnded is not reset,
 * so a host serves one run.
 */
#include "gui/QtDialogHost.h"
#include "gui/Utf8.h"

#include "gui/BitmapImage.h"
#include "gui/CardTypeDialog.h"
#include "gui/ClientOverlay.h"
#include "gui/DialogWindow.h"
#include "gui/ListViewWidget.h"
#include "gui/QtButtonPeer.h"
#include "gui/QtDrawContext.h"
#include "gui/QtFileDialog.h"
#include "gui/QtListViewPeer.h"
#include "gui/QtMessageBox.h"
#include "res/Resource.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QByteArray>
#include <QCursor>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>

#include <stdexcept>

namespace {

// Called while the constructor's members are being initialised, so an unknown id throws before a
// window is built.
const DialogTemplate& TemplateOf(const CDialog& dlg) {
    const DialogTemplate* t = FindDialogTemplate(dlg.GetTemplateId());
    if (!t) {
        throw std::invalid_argument("no dialog template " + std::to_string(dlg.GetTemplateId()));
    }
    return *t;
}

} // namespace

QtDialogHost::QtDialogHost(CDialog& dlg, std::string appName, QWidget* parent)
    : m_dlg(dlg), m_strAppName(std::move(appName)),
      m_pWindow(std::make_unique<DialogWindow>(TemplateOf(dlg), parent)) {
    // m_peers owns the peers, while the maps hold plain pointers into it. Each pointer is taken
    // before its peer is moved, and stays valid when the vector grows because only the unique_ptrs
    // move. The casts rely on the template's kind matching the widget made for it.
    for (const DialogWindow::Control& control : m_pWindow->Controls()) {
        const int id = control.pTemplate->id;
        IWindowPeer* window = nullptr;
        switch (control.pTemplate->kind) {
        case ControlKind::ListView: {
            auto peer =
                std::make_unique<QtListViewPeer>(static_cast<ListViewWidget*>(control.pWidget));
            m_lists.emplace(id, peer.get());
            window = peer.get();
            m_peers.push_back(std::move(peer));
            break;
        }
        case ControlKind::PushButton:
        case ControlKind::DefPushButton:
        case ControlKind::RadioButton: {
            auto peer =
                std::make_unique<QtButtonPeer>(static_cast<QAbstractButton*>(control.pWidget));
            m_buttons.emplace(id, peer.get());
            window = peer.get();
            m_peers.push_back(std::move(peer));
            break;
        }
        case ControlKind::GroupBox:
        case ControlKind::Edit:
        case ControlKind::Static: {
            auto peer = std::make_unique<QtWindowPeer>(control.pWidget);
            window = peer.get();
            m_peers.push_back(std::move(peer));
            break;
        }
        }
        // The first control of an id is the one the id names, as for the statics' shared id.
        m_windows.emplace(id, window);
    }
}

// Defined here because the header only declares DialogWindow, and unique_ptr needs the complete
// type to delete it.
QtDialogHost::~QtDialogHost() = default;

int QtDialogHost::DoModal() {
    // Detaches the dialog on every way out, including an exception from a handler. It goes out of
    // scope last, so the dialog can still reach its host while it handles WM_DESTROY.
    struct Binding {
        CDialog& dlg;
        ~Binding() { dlg.AttachHost(nullptr); }
    } binding{m_dlg};
    m_dlg.AttachHost(this);
    // Once the dialog has ended, whatever the window still hears is not for it.
    m_pWindow->SetEventSink([this](UINT message, int nCode, int nId) {
        if (!m_bEnded) {
            m_dlg.SendMessage(message, nCode, nId);
        }
    });

    // True leaves the initial focus to the host; false means the dialog has placed it itself.
    if (m_dlg.OnInitDialog()) {
        m_pWindow->FocusFirstTabStop();
    }
    // OnInitDialog may already have called EndDialog. There was no loop to leave then, so the loop
    // must not be started now.
    if (!m_bEnded) {
        m_bRunning = true;
        m_pWindow->exec();
        m_bRunning = false;
    }
    // The window is gone for the user before the dialog's last words: prompts raised by
    // WM_DESTROY show over no window of ours.
    m_pWindow->SetEventSink(nullptr);
    m_pWindow->hide();
    // Also covers a loop that finished without EndDialog, where the result stays 0. Set before
    // WM_DESTROY, it keeps an EndDialog call in that handler from changing the result.
    m_bEnded = true;
    m_dlg.SendMessage(WM_DESTROY, 0, 0);
    return m_nResult;
}

IListViewPeer* QtDialogHost::GetListView(int nId) {
    const auto it = m_lists.find(nId);
    return it != m_lists.end() ? it->second : nullptr;
}

IButtonPeer* QtDialogHost::GetButton(int nId) {
    const auto it = m_buttons.find(nId);
    return it != m_buttons.end() ? it->second : nullptr;
}

IWindowPeer* QtDialogHost::GetDlgItem(int nId) {
    const auto it = m_windows.find(nId);
    return it != m_windows.end() ? it->second : nullptr;
}

QWidget* QtDialogHost::PromptParent() const {
    return m_pWindow->isVisible() ? m_pWindow.get() : nullptr;
}

int QtDialogHost::AfxMessageBox(const std::string& text, UINT nType) {
    // A style without icon bits gets the warning icon, as in MFC: plain MB_OK shows a warning,
    // while MB_OK with MB_ICONQUESTION keeps its question mark.
    if ((nType & MB_ICONMASK) == 0) {
        nType |= MB_ICONEXCLAMATION;
    }
    return QtMessageBox::Show(PromptParent(), text, m_strAppName, nType);
}

int QtDialogHost::MessageBox(const std::string& text, const std::string& caption, UINT nType) {
    return QtMessageBox::Show(PromptParent(), text, caption, nType);
}

std::optional<std::string> QtDialogHost::DoFileDialog(const FileDialogRequest& request) {
    return QtFileDialog::Run(request, PromptParent());
}

std::vector<std::string> QtDialogHost::DroppedFiles() const {
    return m_pWindow ? m_pWindow->DroppedFiles() : std::vector<std::string>();
}

// Runs a second host and modal loop inside the current one. nCardFormat gives the initial choice
// and is written only on IDOK; any other result is reported as IDCANCEL and leaves it as it was.
int QtDialogHost::DoCardTypeDialog(int& nCardFormat) {
    CardTypeDialog dlg(nCardFormat);
    QtDialogHost host(dlg, m_strAppName, PromptParent());
    if (host.DoModal() != IDOK) {
        return IDCANCEL;
    }
    nCardFormat = dlg.Index();
    return IDOK;
}

std::optional<std::string> QtDialogHost::PromptText(const std::string& caption,
                                                    const std::string& label,
                                                    const std::string& text) {
    bool bOk = false;
    const QString answer = QInputDialog::getText(PromptParent(), Utf8(caption), Utf8(label),
                                                 QLineEdit::Normal, Utf8(text), &bOk);
    // Cancel gives no value, whereas accepting an empty field gives an empty string; callers can
    // tell the two apart.
    if (!bOk) {
        return std::nullopt;
    }
    return answer.toStdString();
}

// Whether a paint is in progress is settled here, once for the context's lifetime. Outside a paint
// the caller must let the context go before its drawing is shown.
std::unique_ptr<IDrawContext> QtDialogHost::GetClientDC() {
    return std::make_unique<QtDrawContext>(m_pWindow->Overlay(), m_pWindow->IsPainting());
}

// Screen coordinates, the same ones TrackPopupMenu expects for its point.
CPoint QtDialogHost::GetCursorPos() const {
    const QPoint pos = QCursor::pos();
    return CPoint{pos.x(), pos.y()};
}

int QtDialogHost::TrackPopupMenu(const MenuTemplate& menu, int nPopup, UINT /*nFlags*/, CPoint pt) {
    if (nPopup < 0 || static_cast<std::size_t>(nPopup) >= menu.popups.size()) {
        return 0;
    }
    QMenu popup(PromptParent());
    for (const MenuItemTemplate& item : menu.popups[static_cast<std::size_t>(nPopup)].items) {
        // Only an item with neither id nor text is a separator.
        if (item.id == 0 && item.text.empty()) {
            popup.addSeparator();
            continue;
        }
        QAction* action = popup.addAction(Utf8(item.text));
        action->setData(item.id);
        action->setEnabled(!item.bGrayed);
    }
    const QAction* chosen = popup.exec(QPoint(pt.x, pt.y));
    // The id travels as the action's data. 0 stands for a menu closed without a choice, as it does
    // for a popup index out of range. The action belongs to the menu, so its id is read before the
    // menu goes.
    return chosen ? chosen->data().toInt() : 0;
}

// alpha must hold at least width * height bytes, row by row from the top. In a picture 16 wide,
// pixel (3, 2) takes alpha[2 * 16 + 3], which is alpha[35]. ARGB32 is not premultiplied, so the
// alpha can be replaced while the colour values stay as they are.
std::vector<std::uint8_t> QtDialogHost::EncodePng(const CBitmap& picture,
                                                  std::span<const std::uint8_t> alpha) {
    // The window draws icons opaque; only the written file carries the alpha.
    QImage image = BitmapImage::ToQImage(picture).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const auto i = static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width()) +
                           static_cast<std::size_t>(x);
            line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), alpha[i]);
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        throw std::runtime_error("Cannot encode the icon as PNG.");
    }
    return {png.begin(), png.end()};
}

// The first call decides: EndDialog(IDOK) followed by EndDialog(IDCANCEL) returns IDOK. Before the
// loop runs the result is only recorded, and DoModal sees m_bEnded and skips the loop.
void QtDialogHost::EndDialog(int nResult) {
    if (m_bEnded) {
        return;
    }
    m_bEnded = true;
    m_nResult = nResult;
    if (m_bRunning) {
        m_pWindow->done(nResult);
    }
}
