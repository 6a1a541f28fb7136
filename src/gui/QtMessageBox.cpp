/*
 * Turns a Win32 message box style into a QMessageBox and the pressed button back into a result id.
 * One table of button and result pairs, chosen by the style, supplies the buttons, the default and
 * the answer.
 */
#include "gui/QtMessageBox.h"
#include "gui/Utf8.h"

#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <vector>

namespace {

QMessageBox::Icon IconOf(UINT nType) {
    switch (nType & MB_ICONMASK) {
    case MB_ICONHAND:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

int QtMessageBox::Show(QWidget* parent, const std::string& text, const std::string& caption,
                       UINT nType) {
    QMessageBox box(IconOf(nType), Utf8(caption), Utf8(text), QMessageBox::NoButton, parent);
    // Qt would otherwise guess the format and could render a text that looks like HTML as markup.
    box.setTextFormat(Qt::PlainText);

    struct Choice {
        QMessageBox::StandardButton button;
        int result;
    };
    std::vector<Choice> choices;
    switch (nType & MB_TYPEMASK) {
    case MB_OKCANCEL:
        choices = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_YESNO:
        choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
        break;
    case MB_YESNOCANCEL:
        choices = {
            {QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    // Any style not listed above, MB_OK included, gets a single OK button.
    default:
        choices = {{QMessageBox::Ok, IDOK}};
        break;
    }
    for (const Choice& choice : choices) {
        box.addButton(choice.button);
    }
    // The default-button bits count in steps of 0x100: MB_DEFBUTTON2 gives index 1, which is No in
    // a Yes/No box. An index past the end falls back to the last button, so MB_DEFBUTTON3 with OK
    // and Cancel selects Cancel.
    const std::size_t defaultIndex = (nType & MB_DEFMASK) >> 8;
    box.setDefaultButton(choices[std::min(defaultIndex, choices.size() - 1)].button);
    // Esc and the close box answer Cancel when there is one, and OK in a box that only has OK.
    if (choices.size() == 1) {
        box.setEscapeButton(box.button(choices.front().button));
    } else if (choices.back().result == IDCANCEL) {
        box.setEscapeButton(box.button(QMessageBox::Cancel));
    }

    box.exec();
    const auto pressed = box.standardButton(box.clickedButton());
    for (const Choice& choice : choices) {
        if (choice.button == pressed) {
            return choice.result;
        }
    }
    // Reached when the clicked button matches no choice; the answer is then the table's last
    // result.
    return choices.size() == 1 ? IDOK : (choices.back().result == IDCANCEL ? IDCANCEL : IDNO);
}
