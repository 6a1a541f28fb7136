#include "cardfile/Undelete.h"

#include "card/ByteAccess.h"
#include "card/SaveChain.h"
#include "cardfile/CMemCard.h"

#include <algorithm>

namespace {

using namespace cardlayout;

bool IsPosition(std::uint16_t link) {
    return link < kSlotCount;
}

std::string Quoted(TitleText showTitle, const std::string& title) {
    return "\"" + (showTitle != nullptr ? showTitle(title) : title) + "\"";
}

} // namespace

std::string UndeleteRefusal(const UndeleteResult& result) {
    return UndeleteRefusal(result, nullptr);
}

std::string UndeleteRefusal(const UndeleteResult& result, TitleText showTitle) {
    const std::string save = Quoted(showTitle, result.strTitle);
    const std::string block = "block " + std::to_string(result.nBlock);
    switch (result.outcome) {
    case UndeleteResult::Outcome::Restored:
        return {};
    case UndeleteResult::Outcome::NotDeleted:
        return save + " was not deleted on the console.";
    case UndeleteResult::Outcome::BlockTaken:
        return save + " cannot be restored: " + block + " is now used by " +
               Quoted(showTitle, result.strHolderTitle) + ".";
    case UndeleteResult::Outcome::BlockLost:
        return save + " cannot be restored: " + block + " is no longer part of it.";
    case UndeleteResult::Outcome::Incomplete:
        return save + " cannot be restored: some of its blocks are no longer on this card.";
    case UndeleteResult::Outcome::NoRoom:
        return save + " cannot be restored: the " + std::to_string(result.nBlocks) +
               (result.nBlocks == 1 ? " block" : " blocks") +
               " it takes back no longer fit on the card.";
    }
    return {};
}

int CMemCard::CountConsoleDeleted() const {
    return static_cast<int>(std::count_if(m_records.begin(), m_records.end(), [](const auto& rec) {
        return rec->m_bDeleted != 1 && rec->IsConsoleDeleted();
    }));
}

const CMemRecord* CMemCard::LoadedHolderOf(int p) const {
    const auto loaded = std::min(m_records.size(), static_cast<std::size_t>(m_nCount));
    for (std::size_t r = 0; r < loaded; ++r) {
        const CMemRecord& rec = *m_records[r];
        for (int i = 0; i < rec.BlockCount(); ++i) {
            if (rec.BlockSlot(i) == p) {
                return &rec;
            }
        }
    }
    return nullptr;
}

UndeleteResult CMemCard::JudgeUndelete(std::size_t r, std::vector<std::size_t>& tail) const {
    const CMemRecord& rec = *m_records[r];
    UndeleteResult result;
    result.strTitle = rec.TitleText();
    const auto refuse = [&result](UndeleteResult::Outcome outcome, int nBlock = -1) {
        result.outcome = outcome;
        result.nBlock = nBlock;
        return result;
    };
    if (!rec.IsConsoleDeleted()) {
        return refuse(UndeleteResult::Outcome::NotDeleted);
    }

    // Only a size field that names more blocks than the save holds says that some are missing;
    // a size that names no whole number of blocks leaves it to the links, as on loading.
    const int held = rec.BlockCount();
    if (savechain::NoteFor(rec.m_frame, held) != savechain::SizeNote::LongerThanLinks) {
        return result;
    }
    const int declared = savechain::DeclaredBlocks(rec.m_frame);
    const Frame& last = rec.BlockFrame(held - 1);
    // The link out of the last block found, unless that block says it is the last.
    const bool bEndsItself = held > 1 && StateLinkPart(last[kStateOffset]) == kLinkLast;
    const std::uint16_t link = bEndsItself ? kNoNextBlock : ReadU16le(last, kNextBlockOffset);

    // Positions only mean something for the saves read from this very image: a save copied
    // from another card brings the positions it had there.
    const bool bReadHere =
        GetCardFormatInfo(m_nFormat).isImage && r < static_cast<std::size_t>(m_nCount);
    if (!bReadHere) {
        return refuse(UndeleteResult::Outcome::Incomplete);
    }
    const auto blocked = [&](int p) {
        if (const CMemRecord* holder = LoadedHolderOf(p)) {
            result.strHolderTitle = holder->TitleText();
            return refuse(UndeleteResult::Outcome::BlockTaken, p);
        }
        return refuse(UndeleteResult::Outcome::BlockLost, p);
    };
    if (IsPosition(link)) {
        // The chain goes on into a block the loader could not give it: a later save wrote over
        // it, or it holds something else now.
        return blocked(link);
    }
    if (held != 1) {
        return refuse(UndeleteResult::Outcome::Incomplete);
    }

    // A console that clears the links of a deleted save leaves its further blocks right after
    // the first, in their deleted states, owned by nobody.
    for (int j = 1; j < declared; ++j) {
        const int p = rec.m_nSlot + j;
        if (p >= kSlotCount) {
            return refuse(UndeleteResult::Outcome::Incomplete);
        }
        const std::uint8_t want = j + 1 == declared ? 0xA3 : 0xA2;
        const auto it = std::find_if(m_orphans.begin(), m_orphans.end(), [&](const CSaveBlock& b) {
            return b.nSlot == p && b.frame[kStateOffset] == want;
        });
        if (it == m_orphans.end()) {
            return blocked(p);
        }
        tail.push_back(static_cast<std::size_t>(it - m_orphans.begin()));
    }
    if (!HasRoomFor(static_cast<int>(tail.size()))) {
        result.nBlocks = static_cast<int>(tail.size());
        return refuse(UndeleteResult::Outcome::NoRoom);
    }
    return result;
}

UndeleteResult CMemCard::Undelete(int nIndex) {
    CMemRecord* rec = LiveRecord(nIndex);
    if (rec == nullptr) {
        UndeleteResult none;
        none.outcome = UndeleteResult::Outcome::NotDeleted;
        return none;
    }
    const auto r = static_cast<std::size_t>(
        std::find_if(m_records.begin(), m_records.end(),
                     [rec](const auto& mine) { return mine.get() == rec; }) -
        m_records.begin());
    std::vector<std::size_t> tail;
    UndeleteResult result = JudgeUndelete(r, tail);
    if (!result.IsRestored()) {
        return result;
    }
    for (const std::size_t o : tail) {
        const CSaveBlock& b = m_orphans[o];
        rec->AddBlock(b.frame, b.block, b.nSlot);
    }
    // Taken from the back, so that the indices still to go stay right.
    std::sort(tail.rbegin(), tail.rend());
    for (const std::size_t o : tail) {
        m_orphans.erase(m_orphans.begin() + static_cast<std::ptrdiff_t>(o));
    }
    rec->SetLiveStates();
    rec->m_sizeNote = savechain::NoteFor(rec->m_frame, rec->BlockCount());
    rec->m_bChanged = 1;
    m_bModified = 1;
    return result;
}
