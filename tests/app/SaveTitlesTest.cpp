// What the save lists show of a title: the console's text, in the entry and as its tooltip,
// while Copy's same-save test still compares the ASCII titles.
#include "app/CQuillboxDlg.h"

#include "CardBuilder.h"
#include "CardSlots.h"
#include "ScriptedHost.h"

#include "res/Resource.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using testing::ElementsAre;
using testsupport::FakeListView;
using testsupport::PutInCurrentSlot;
using testsupport::SaveSpec;

const std::string kSame = "另一记忆卡已存在同样记录!";

// Shift-JIS titles as the console writes them from byte 0x04 on.
const std::vector<std::uint8_t> kDracula = {0x83, 0x68, 0x83, 0x89, 0x83, 0x4C,
                                            0x83, 0x85, 0x83, 0x89, 0x82, 0x77}; // ドラキュラＸ
const std::vector<std::uint8_t> kSlashes = {0x82, 0x65, 0x81, 0x5E, 0x82, 0x50}; // Ｆ／１
const std::vector<std::uint8_t> kSpaced = {0x82, 0x65, 0x81, 0x40, 0x82, 0x50};  // Ｆ　１
const std::vector<std::uint8_t> kFullWidthAB = {0x82, 0x60, 0x82, 0x61};         // ＡＢ
const std::vector<std::uint8_t> kSingleByteAB = {0x41, 0x42};                    // AB

// A card whose saves all carry the same product code, with the given titles.
std::unique_ptr<CMemCard> CardTitled(const std::vector<std::vector<std::uint8_t>>& titles) {
    auto card = std::make_unique<CMemCard>();
    card->m_nFormat = kFormatMCD;
    for (const auto& title : titles) {
        const SaveSpec s;
        auto rec = std::make_unique<CMemRecord>();
        rec->m_frame = testsupport::MakeFrame(s);
        rec->m_block = testsupport::MakeBlock(s);
        std::fill_n(rec->m_block.begin() + cardlayout::kTitleTextOffset,
                    cardlayout::kTitleTextLength, std::uint8_t{0});
        std::copy(title.begin(), title.end(), rec->m_block.begin() + cardlayout::kTitleTextOffset);
        rec->Decode(static_cast<int>(card->m_records.size()));
        card->m_records.push_back(std::move(rec));
    }
    card->m_nCount = static_cast<int>(card->m_records.size());
    card->SelectRecord(0);
    return card;
}

class SaveTitles : public testing::Test {
protected:
    SaveTitles() { host.Start(dlg); }

    void Click(int nId) { dlg.SendMessage(WM_COMMAND, BN_CLICKED, nId); }

    // MemCard2 gets the target's saves, MemCard1 the source's and stays current.
    void Put(const std::vector<std::vector<std::uint8_t>>& source,
             const std::vector<std::vector<std::uint8_t>>& target) {
        Click(IDC_MEMCARD2);
        PutInCurrentSlot(dlg, CardTitled(target));
        Click(IDC_MEMCARD1);
        PutInCurrentSlot(dlg, CardTitled(source));
    }

    // Each entry's text and tooltip.
    static std::vector<std::string> Shown(const FakeListView& list) {
        std::vector<std::string> shown;
        for (const auto& item : list.Items()) {
            shown.push_back(item.text + " | " + item.toolTip);
        }
        return shown;
    }

    testsupport::ScriptedHost host;
    CQuillboxDlg dlg;
};

TEST_F(SaveTitles, OpenAndCopyShowTheConsolesTitleInTheEntryAndItsTooltip) {
    Put({kDracula, kSlashes}, {kSpaced});
    EXPECT_THAT(Shown(host.ListView(IDC_LIST1)),
                ElementsAre("ドラキュラX | ドラキュラX", "F/1 | F/1"));
    EXPECT_THAT(Shown(host.ListView(IDC_LIST2)), ElementsAre("F 1 | F 1"));

    host.ListView(IDC_LIST1).ClickItem(0);
    Click(IDC_COPY);
    EXPECT_THAT(Shown(host.ListView(IDC_LIST2)),
                ElementsAre("F 1 | F 1", "ドラキュラX | ドラキュラX"));
    EXPECT_EQ(dlg.m_pCard2->m_records[1]->m_strTitle, "h\x89L\x85\x89X")
        << "the record keeps its ASCII title, each code's second byte where it knows no better";
}

// "Ｆ／１" and "Ｆ　１" read differently but have the same ASCII title, "F 1": the same save.
// "ＡＢ" and "AB" read alike, but their ASCII titles are "AB" and "B": two saves.
TEST_F(SaveTitles, TheSameSaveIsStillTheOneWithTheSameAsciiTitle) {
    Put({kSlashes, kSingleByteAB}, {kSpaced, kFullWidthAB});

    host.ListView(IDC_LIST1).ClickItem(0);
    host.ExpectAfxMessageBox(kSame).WithType(MB_OK);
    Click(IDC_COPY);
    host.VerifyScriptDone();

    const std::size_t nEvents = host.Events().size();
    host.ListView(IDC_LIST1).ClickItem(1);
    Click(IDC_COPY);
    EXPECT_EQ(host.Events().size(), nEvents) << "copied without a word";
    EXPECT_THAT(Shown(host.ListView(IDC_LIST2)), ElementsAre("F 1 | F 1", "AB | AB", "AB | AB"));
}

} // namespace
