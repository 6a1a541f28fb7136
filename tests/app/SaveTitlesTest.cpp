// What the save lists show of a title: the console's text, in the entry and as its tooltip,
// while Copy's same-save test leaves titles out: only the file name tells saves apart.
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

// Shift-JIS titles as the console writes them from byte 0x04 on.
const std::vector<std::uint8_t> kDracula = {0x83, 0x68, 0x83, 0x89, 0x83, 0x4C,
                                            0x83, 0x85, 0x83, 0x89, 0x82, 0x77}; // ドラキュラＸ
const std::vector<std::uint8_t> kSlashes = {0x82, 0x65, 0x81, 0x5E, 0x82, 0x50}; // Ｆ／１
const std::vector<std::uint8_t> kSpaced = {0x82, 0x65, 0x81, 0x40, 0x82, 0x50};  // Ｆ　１
const std::vector<std::uint8_t> kFullWidthAB = {0x82, 0x60, 0x82, 0x61};         // ＡＢ
const std::vector<std::uint8_t> kSingleByteAB = {0x41, 0x42};                    // AB

// A card whose saves all carry the same product code, with the given titles. Each title gives
// its save an identifier of its own, spelt from its first four bytes, so that saves differ by
// file name exactly where their titles differ in bytes.
std::unique_ptr<CMemCard> CardTitled(const std::vector<std::vector<std::uint8_t>>& titles) {
    auto card = std::make_unique<CMemCard>();
    card->m_nFormat = kFormatMCD;
    for (const auto& title : titles) {
        SaveSpec s;
        s.saveId.clear();
        for (std::size_t i = 0; i < title.size() && i < 4; ++i) {
            static const char kHex[] = "0123456789ABCDEF";
            s.saveId += kHex[title[i] >> 4];
            s.saveId += kHex[title[i] & 0xF];
        }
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

// "Ｆ／１" and "Ｆ　１" have the same ASCII title, "F 1", and "ＡＢ" and "AB" read alike, but
// their file names differ: four saves, copied without a word.
TEST_F(SaveTitles, TitlesThatReadAlikeDoNotMakeTheSameSave) {
    Put({kSlashes, kSingleByteAB}, {kSpaced, kFullWidthAB});

    const std::size_t nEvents = host.Events().size();
    for (const int i : {0, 1}) {
        host.ListView(IDC_LIST1).ClickItem(i);
        Click(IDC_COPY);
    }
    EXPECT_EQ(host.Events().size(), nEvents) << "copied without a word";
    EXPECT_THAT(Shown(host.ListView(IDC_LIST2)),
                ElementsAre("F 1 | F 1", "AB | AB", "F/1 | F/1", "AB | AB"));
}

} // namespace
