/*
 * Sets and reads a control's text through the property its Qt type uses: text, title or, for other
 * widgets, the window title. Both functions test the types in the same order, so a text is read
 * back from where it was set. A null widget is ignored when setting and reads as an empty string.
 */
#include "gui/QtWidgetPeer.h"
#include "gui/Utf8.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

void SetControlText(QWidget* pWidget, const std::string& text) {
    const QString value = Utf8(text);
    if (auto* edit = qobject_cast<QLineEdit*>(pWidget)) {
        edit->setText(value);
        // A new text shows from its start, as a long path in a field should.
        edit->setCursorPosition(0);
    } else if (auto* button = qobject_cast<QAbstractButton*>(pWidget)) {
        button->setText(value);
    } else if (auto* label = qobject_cast<QLabel*>(pWidget)) {
        label->setText(value);
    } else if (auto* group = qobject_cast<QGroupBox*>(pWidget)) {
        group->setTitle(value);
    } else if (pWidget) {
        pWidget->setWindowTitle(value);
    }
}

std::string ControlText(const QWidget* pWidget) {
    QString value;
    if (auto* edit = qobject_cast<const QLineEdit*>(pWidget)) {
        value = edit->text();
    } else if (auto* button = qobject_cast<const QAbstractButton*>(pWidget)) {
        value = button->text();
    } else if (auto* label = qobject_cast<const QLabel*>(pWidget)) {
        value = label->text();
    } else if (auto* group = qobject_cast<const QGroupBox*>(pWidget)) {
        value = group->title();
    } else if (pWidget) {
        value = pWidget->windowTitle();
    }
    // toStdString encodes as UTF-8, whatever the system's own code page is.
    return value.toStdString();
}
