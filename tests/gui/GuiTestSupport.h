#pragma once

#include "gui/DialogWindow.h"
#include "gui/QtDialogHost.h"
#include "platform/CDialog.h"

#include <QApplication>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

// Failures show Qt's strings as text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* out) {
    *out << '"' << texts.join(QStringLiteral("\", \"")).toStdString() << '"';
}

class QFileDialog;

// Waits until the file dialog has read its current folder, which must hold something; false if
// it never does. Until then the dialog may still select its initial file and put that name over
// one typed.
bool WaitForListing(QFileDialog& dialog);

// How a test waits for a widget of a class to show and answers it: WhenModal, or a session's
// own way of the same.
using WhenShownFn = std::function<void(const char* className, std::function<void(QWidget&)>)>;

// Types name into the save dialog's name field and presses Return. When bAsks, the dialog asks
// before replacing the file, and bReplace is the answer. A name typed before the dialog has read
// its folder can come back together with the dialog's initial file, and the question then names
// that file: as a user would, the answer is no, the list's selection is cleared and the name
// typed again. Returns false when the question never named the file.
bool TypeSaveName(QFileDialog& dialog, const QString& name, bool bAsks, bool bReplace,
                  const WhenShownFn& whenShown);

// The names the file dialog lists in its current folder, once it has read the folder.
QStringList ListedNames(QFileDialog& dialog);

// One event as the dialog received it.
struct Event {
    UINT message;
    int nCode;
    int nId;
    bool operator==(const Event&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Event& e);

// A dialog of any template that writes down every event it gets, then handles it as the base
// dialog does (IDOK and IDCANCEL end it), unless told to keep IDCANCEL to itself.
class RecordingDialog : public CDialog {
public:
    explicit RecordingDialog(int nTemplate) : CDialog(nTemplate) {}

    std::vector<Event> events;
    bool bKeepCancel = false;
    bool bVisibleAtDestroy = true;
    std::function<void(IDialogHost&)> onPaint;
    std::function<void(IDialogHost&)> onDestroy;

    // The events other than paints, which come whenever the platform likes.
    std::vector<Event> Commands() const;

protected:
    bool OnWndMsg(UINT message, int nCode, int nId) override;
};

// The window of the dialog running on host.
inline QWidget* Control(QtDialogHost& host, int nId) {
    return host.Window()->ControlWidget(nId);
}

// Runs dlg modally on a fresh host. The script runs once the window is shown; it ends the
// dialog, or a watchdog ends it with -1 and fails the test.
int RunScripted(CDialog& dlg, const std::function<void(QtDialogHost&)>& script);

// Runs action while a timer answers the modal widget of type T that action opens.
template <class T>
void AnswerModal(const std::function<void(T&)>& answer, const std::function<void()>& action);

// The modal or popup widget of type T that is up now, or null.
QWidget* ActiveModal();

// Calls answer with the first modal widget of type T to show up, once it is shown.
void WhenModal(const char* className, std::function<void(QWidget&)> answer);

template <class T>
void AnswerModal(const std::function<void(T&)>& answer, const std::function<void()>& action) {
    WhenModal(T::staticMetaObject.className(),
              [answer](QWidget& widget) { answer(static_cast<T&>(widget)); });
    action();
}
