// A save's entry in a save list, whichever way the save came into the list: the same text and
// tool tip (its title as the console shows it), the same greyed state and note, the same icon.
#include "app/CQuillboxDlg.h"

#include "CardBuilder.h"
#include "CardFiles.h"
#include "ScriptedHost.h"
#include "TempDir.h"

#include "cardfile/SingleSave.h"
#include "res/Resource.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace testsupport;

const std::string kNote = "deleted on the console";

// A one-block save titled title, its icon striped in two colours of its own.
void PutSave(CardBuilder& card, int position, const Bytes& title, std::uint8_t state,
             std::uint16_t colour) {
    SaveSpec s = NumberedSave(position + 1);
    s.state = state;
    s.iconByte = 0x21;
    s.clut[1] = colour;
    s.clut[2] = 0x7FFF;
    card.Save(position, s).Title(position, title);
}

// Save 0 in use, save 1 deleted on the console; with bBothDeleted, save 0 too.
Bytes Card(bool bBothDeleted) {
    CardBuilder card;
    PutSave(card, 0, kTekkenSjis, bBothDeleted ? 0xA1 : cardlayout::kStateInUse, 0x001F);
    PutSave(card, 1, kTekken2Sjis, 0xA1, 0x03E0);
    return card.File(kFormatMCD);
}

// What the user sees of an entry.
struct Entry {
    std::string text;
    std::string toolTip;
    bool greyed = false;
    std::string note;
    std::optional<CBitmap> icon; // none: the entry shows no image of the list's image list
};

Entry EntryOf(const FakeListView& list, int nItem) {
    const FakeListView::Item& item = list.Items().at(static_cast<std::size_t>(nItem));
    Entry entry{item.text, item.toolTip, item.greyed, item.note, std::nullopt};
    const HIMAGELIST images = list.GetImageList(LVSIL_SMALL);
    if (images && item.image >= 0 && item.image < static_cast<int>(images->images.size())) {
        entry.icon = images->images[static_cast<std::size_t>(item.image)];
    }
    return entry;
}

class Window {
public:
    Window() { host.Start(dlg); }

    void Click(int nId) { dlg.SendMessage(WM_COMMAND, BN_CLICKED, nId); }

    void Open(const std::string& path) {
        host.ExpectOpenDialog().AnswerPath(path);
        Click(IDC_OPEN);
    }

    // MemCard2 holds the blank card a cancelled Open leaves, which has no image list yet;
    // MemCard1 holds the card of path, its entry nItem clicked, and is current.
    void SourceAndBlankTarget(const std::string& path, int nItem) {
        Click(IDC_MEMCARD2);
        host.ExpectOpenDialog().Cancel();
        Click(IDC_OPEN);
        Click(IDC_MEMCARD1);
        Open(path);
        host.ListView(IDC_LIST1).ClickItem(nItem);
    }

    ScriptedHost host;
    CQuillboxDlg dlg;
};

TEST(SaveEntries, TheEntryOfASaveIsTheSameWhicheverWayItArrives) {
    TempDir dir;
    const std::string card = dir.File("card.mcd");
    const std::string deleted = dir.File("deleted.mcd");
    WriteBytes(card, Card(false));
    WriteBytes(deleted, Card(true));

    // Each way brings save nSave of card into MemCard2's list and says which entry it is.
    using Way = std::function<int(Window&, int nSave)>;
    const auto transfer = [&](auto act) {
        return [&card, act](Window& w, int nSave) {
            w.SourceAndBlankTarget(card, nSave);
            act(w, nSave);
            return 0;
        };
    };
    struct Row {
        const char* name;
        Way way;
        bool bRestores; // brings back a save the console deleted, so only for save 0
    };
    const std::vector<Row> rows = {
        {"Open",
         [&card](Window& w, int nSave) {
             w.Click(IDC_MEMCARD2);
             w.Open(card);
             return nSave;
         },
         false},
        {"Copy", transfer([](Window& w, int) { w.Click(IDC_COPY); }), false},
        {"Move", transfer([](Window& w, int) { w.Click(IDC_MOVE); }), false},
        {"double click",
         transfer([](Window& w, int) { w.dlg.SendMessage(WM_NOTIFY, NM_DBLCLK, IDC_LIST1); }),
         false},
        {"drop on MemCard2", transfer([](Window& w, int nSave) {
             w.dlg.SendMessage(WM_DROPSAVE, nSave, IDC_MEMCARD2);
         }),
         false},
        {"Import", transfer([&dir](Window& w, int nSave) {
             const std::string file = dir.File("save" + std::to_string(nSave) + ".mcs");
             WriteMcs(*w.dlg.m_pCard1->LiveRecord(nSave), file, true);
             w.Click(IDC_MEMCARD2);
             w.host.ExpectOpenDialog().AnswerPath(file);
             w.dlg.SendMessage(WM_COMMAND, 0, ID_POPUP_IMPORT);
         }),
         false},
        {"Restore",
         [&deleted](Window& w, int nSave) {
             w.Click(IDC_MEMCARD2);
             w.Open(deleted);
             w.host.ListView(IDC_LIST2).ClickItem(nSave);
             w.dlg.SendMessage(WM_COMMAND, 0, ID_POPUP_RESTORE);
             return nSave;
         },
         true},
    };

    std::vector<Entry> opened;
    for (const int nSave : {0, 1}) {
        Window w;
        const int nItem = rows.front().way(w, nSave);
        opened.push_back(EntryOf(w.host.ListView(IDC_LIST2), nItem));
    }
    EXPECT_EQ(opened[0].text, kTekkenText);
    EXPECT_EQ(opened[0].toolTip, kTekkenText);
    EXPECT_FALSE(opened[0].greyed);
    EXPECT_EQ(opened[1].text, kTekken2Text);
    EXPECT_EQ(opened[1].toolTip, kTekken2Text);
    EXPECT_TRUE(opened[1].greyed);
    EXPECT_EQ(opened[1].note, kNote);
    ASSERT_TRUE(opened[0].icon && opened[1].icon);
    ASSERT_NE(*opened[0].icon, *opened[1].icon) << "an icon shown for the wrong save would pass";

    for (const Row& row : rows) {
        for (const int nSave : {0, 1}) {
            if (row.bRestores && nSave != 0) {
                continue;
            }
            SCOPED_TRACE(std::string(row.name) + ", save " + std::to_string(nSave));
            Window w;
            const int nItem = row.way(w, nSave);
            w.host.VerifyScriptDone();
            const FakeListView& list = w.host.ListView(IDC_LIST2);
            ASSERT_LT(nItem, list.GetItemCount());
            const Entry entry = EntryOf(list, nItem);
            const Entry& want = opened[static_cast<std::size_t>(nSave)];
            EXPECT_EQ(entry.text, want.text);
            EXPECT_EQ(entry.toolTip, want.toolTip);
            EXPECT_EQ(entry.greyed, want.greyed);
            EXPECT_EQ(entry.note, want.note);
            EXPECT_TRUE(entry.icon == want.icon) << "the entry shows another icon, or none";
        }
    }
}

TEST(SaveEntries, TheToolTipOfASaveWithADexDriveCommentShowsItUnderTheTitle) {
    TempDir dir;
    const std::string card = dir.File("card.gme");
    CardBuilder builder;
    PutSave(builder, 0, kTekkenSjis, cardlayout::kStateInUse, 0x001F);
    PutSave(builder, 1, kTekken2Sjis, cardlayout::kStateInUse, 0x03E0);
    Bytes file = GmeHeader(2);
    const std::string comment = "Level 4, all cars";
    std::copy(comment.begin(), comment.end(), file.begin() + 0x40);
    file.insert(file.end(), builder.Image().begin(), builder.Image().end());
    WriteBytes(card, file);

    Window w;
    w.SourceAndBlankTarget(card, 0);
    const FakeListView& source = w.host.ListView(IDC_LIST1);
    EXPECT_EQ(EntryOf(source, 0).toolTip, kTekkenText + "\n" + comment);
    EXPECT_EQ(EntryOf(source, 0).text, kTekkenText);
    EXPECT_EQ(EntryOf(source, 1).toolTip, kTekken2Text);
    // and the copy shows it as well: it went along
    w.Click(IDC_COPY);
    EXPECT_EQ(EntryOf(w.host.ListView(IDC_LIST2), 0).toolTip, kTekkenText + "\n" + comment);
}

TEST(SaveEntries, EditCommentSetsTheCommentOfTheFocusedSaveOnADexDriveImage) {
    TempDir dir;
    const std::string card = dir.File("card.gme");
    WriteBytes(card, NewCardFile(kFormatGME, {NumberedSave(1), NumberedSave(2)}));
    Window w;
    w.Open(card);
    const auto popup = [&w](int nItem, bool bGrayed) {
        w.host.ListView(IDC_LIST1).ClickItem(nItem);
        w.host.ExpectPopupMenu(IDR_SAVELIST_MENU, 0)
            .WithItemGrayed(ID_POPUP_COMMENT, bGrayed)
            .Choose(ID_POPUP_COMMENT);
    };

    popup(1, false);
    w.host.ExpectTextPrompt("Edit Comment").WithText("").Answer("Second, 99%");
    w.dlg.SendMessage(WM_NOTIFY, NM_RCLICK, IDC_LIST1);
    w.host.VerifyScriptDone();
    EXPECT_EQ(w.dlg.m_pCard1->LiveRecord(1)->m_strComment, "Second, 99%");
    EXPECT_EQ(w.dlg.m_pCard1->m_bModified, 1);
    EXPECT_EQ(EntryOf(w.host.ListView(IDC_LIST1), 1).toolTip, "SAVE 02\nSecond, 99%");

    // Text no comment can hold is refused with a message, and the comment stays.
    popup(1, false);
    w.host.ExpectTextPrompt("Edit Comment").WithText("Second, 99%").Answer("caf\xC3\xA9");
    w.host
        .ExpectAfxMessageBox(
            "The comment is not set: a comment holds only printable ASCII characters.")
        .WithType(MB_OK);
    w.dlg.SendMessage(WM_NOTIFY, NM_RCLICK, IDC_LIST1);
    w.host.VerifyScriptDone();
    EXPECT_EQ(w.dlg.m_pCard1->LiveRecord(1)->m_strComment, "Second, 99%");

    w.dlg.m_pCard1->SaveFile(card, kFormatGME);
    EXPECT_EQ(LoadCard(card, kFormatGME)->LiveRecord(1)->m_strComment, "Second, 99%");

    // A card whose container keeps no comments has the item greyed.
    const std::string mcd = dir.File("card.mcd");
    WriteBytes(mcd, NewCardFile(kFormatMCD, {NumberedSave(1)}));
    Window other;
    other.Open(mcd);
    other.host.ListView(IDC_LIST1).ClickItem(0);
    other.host.ExpectPopupMenu(IDR_SAVELIST_MENU, 0).WithItemGrayed(ID_POPUP_COMMENT, true);
    other.dlg.SendMessage(WM_NOTIFY, NM_RCLICK, IDC_LIST1);
    other.host.VerifyScriptDone();
}

} // namespace
