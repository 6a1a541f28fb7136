// The program's own main window on the Qt host, from start to the settings value at exit.
#include "GuiTestSupport.h"

#include "app/CQuillboxApp.h"
#include "gui/QtAppHost.h"
#include "res/Resource.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>

namespace {

// Runs the whole program once inside InitInstance, which opens the main window modally and comes
// back when that window ends. The window is therefore checked from an answer armed beforehand, and
// ran tells afterwards that the answer took place. The settings file is deleted at the start and
// read at the end, so what is found there was written by this run.
TEST(MainWindowOnQt, StartsOnMemCard1SwitchesSlotsAndEndsOnEnterWritingTheValue) {
    const QString settings = QDir(qEnvironmentVariable("XDG_CONFIG_HOME"))
                                 .filePath(QStringLiteral("Quillbox/gui_tests.conf"));
    QFile::remove(settings);

    QtAppHost host;
    CQuillboxApp app(host);
    bool ran = false;
    WhenModal("DialogWindow", [&ran](QWidget& widget) {
        auto& window = static_cast<DialogWindow&>(widget);
        auto* list1 = window.ControlWidget(IDC_LIST1);
        auto* list2 = window.ControlWidget(IDC_LIST2);
        auto* slot1 = static_cast<QPushButton*>(window.ControlWidget(IDC_MEMCARD1));
        auto* slot2 = static_cast<QPushButton*>(window.ControlWidget(IDC_MEMCARD2));

        EXPECT_TRUE(slot1->isChecked());
        EXPECT_FALSE(slot2->isChecked());
        EXPECT_TRUE(list1->isVisible());
        EXPECT_FALSE(list2->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), list1);

        QTest::mouseClick(slot2, Qt::LeftButton);
        EXPECT_TRUE(slot2->isChecked());
        EXPECT_FALSE(slot1->isChecked());
        EXPECT_TRUE(list2->isVisible());
        EXPECT_FALSE(list1->isVisible());
        EXPECT_EQ(list2->geometry(), list1->geometry());

        // Back to the first slot; Enter in its list ends the program's window.
        QTest::mouseClick(slot1, Qt::LeftButton);
        // The click on the slot button may leave the focus there, so it is moved to the list where
        // Enter is pressed.
        list1->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(list1, Qt::Key_Return);
        ran = true;
    });
    EXPECT_FALSE(app.InitInstance());
    EXPECT_TRUE(ran);

    QFile file(settings);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << settings.toStdString();
    // trimmed drops the line end after the value. The break between section and key is compared as
    // it stands, so an extra key would fail.
    EXPECT_EQ(file.readAll().trimmed(), QByteArray("[1234]\n2345=1236"));
}

} // namespace
