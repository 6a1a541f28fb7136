// Drops on the real window: a card file from a file manager, and a save dragged from the list
// onto the other slot's button.
#include "GuiTestSupport.h"

#include "CardBuilder.h"
#include "CardFiles.h"
#include "TempDir.h"

#include "app/CQuillboxDlg.h"
#include "gui/ListViewWidget.h"
#include "res/Resource.h"

#include <gtest/gtest.h>

#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QUrl>

namespace {

using namespace testsupport;

// Delivers a drop of data at the centre of target, as the platform does at the end of a drag.
void Drop(QWidget& window, QWidget& target, QMimeData* data) {
    const QPointF at = target.mapTo(&window, target.rect().center());
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    delete data;
}

TEST(DropOnQt, AFileOpensInTheCurrentSlotAndADraggedSaveIsCopiedToTheOther) {
    TempDir dir;
    const std::string a = dir.File("a.mcd");
    const std::string b = dir.File("b.mcd");
    WriteBytes(a, NewCardFile(kFormatMCD, {{.saveId = "S0", .title = "ALPHA"},
                                           {.productCode = "SLUS-00002", .title = "BRAVO"}}));
    WriteBytes(b, NewCardFile(kFormatMCD, {{.productCode = "SLUS-00003", .title = "CHARLIE"}}));

    CQuillboxDlg dlg;
    RunScripted(dlg, [&](QtDialogHost& host) {
        QWidget& window = *host.Window();
        auto* list1 = static_cast<QListWidget*>(Control(host, IDC_LIST1));
        auto* files = new QMimeData;
        files->setUrls({QUrl::fromLocalFile(QString::fromStdString(b))});
        Drop(window, *list1, files);
        ASSERT_NE(dlg.m_pCard1, nullptr);
        EXPECT_EQ(dlg.m_pCard1->m_strFileName, b);
        EXPECT_EQ(list1->count(), 1);

        // MemCard2 gets a.mcd; its second save goes to MemCard1 by drag and drop.
        dlg.SendMessage(WM_COMMAND, BN_CLICKED, IDC_MEMCARD2);
        auto* list2 = static_cast<QListWidget*>(Control(host, IDC_LIST2));
        files = new QMimeData;
        files->setUrls({QUrl::fromLocalFile(QString::fromStdString(a))});
        Drop(window, *list2, files);
        ASSERT_EQ(list2->count(), 2);
        list2->setCurrentRow(1);
        auto* save = new QMimeData;
        save->setData(QString::fromLatin1(ListViewWidget::SaveMimeType()), QByteArray("1"));
        Drop(window, *Control(host, IDC_MEMCARD1), save);
        ASSERT_EQ(list1->count(), 2);
        EXPECT_EQ(list1->item(1)->text(), QString("BRAVO"));
        EXPECT_EQ(dlg.m_pCard1->m_bModified, 1);
        dlg.m_pCard1->m_bModified = 0; // no exit prompt
        host.EndDialog(IDCANCEL);
    });
}

} // namespace
