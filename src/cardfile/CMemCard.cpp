#include "cardfile/CMemCard.h"

#include "platform/CFileException.h"

#include <algorithm>
#include <utility>

CMemCard::CMemCard() {
    m_records.reserve(cardlayout::kSlotCount); // a full card image without a reallocation
}

CMemCard::~CMemCard() = default;

void CMemCard::SelectRecord(int nIndex) {
    if (nIndex >= 0 && nIndex < m_nCount && static_cast<std::size_t>(nIndex) < m_records.size()) {
        m_pCurRecord = m_records[static_cast<std::size_t>(nIndex)].get();
    }
}

CMemRecord* CMemCard::LiveRecord(int nIndex) {
    return const_cast<CMemRecord*>(std::as_const(*this).LiveRecord(nIndex));
}

const CMemRecord* CMemCard::LiveRecord(int nIndex) const {
    if (nIndex < 0) {
        return nullptr;
    }
    int n = 0;
    for (const auto& rec : m_records) {
        if (rec->m_bDeleted == 1) {
            continue;
        }
        if (n == nIndex) {
            return rec.get();
        }
        ++n;
    }
    return nullptr;
}

void CMemCard::DeleteRecord(int nIndex) {
    if (CMemRecord* rec = LiveRecord(nIndex)) {
        rec->m_bDeleted = 1;
        rec->m_bChanged = 1;
    }
}

void CMemCard::DeleteAllRecords() {
    for (auto& rec : m_records) {
        rec->m_bChanged = 1;
        rec->m_bDeleted = 1;
    }
}

int CMemCard::CountLiveRecords() const {
    return static_cast<int>(std::count_if(m_records.begin(), m_records.end(),
                                          [](const auto& rec) { return rec->m_bDeleted != 1; }));
}

int CMemCard::CountLiveBlocks() const {
    int n = 0;
    for (const auto& rec : m_records) {
        if (rec->m_bDeleted != 1) {
            n += rec->BlockCount();
        }
    }
    return n;
}

bool CMemCard::HasRoomFor(int nBlocks) const {
    if (!GetCardFormatInfo(m_nFormat).isImage) {
        return true;
    }
    return CountLiveBlocks() + nBlocks <= cardlayout::kSlotCount;
}

bool CMemCard::HoldsSameSave(const CMemRecord& rec) const {
    return std::any_of(m_records.begin(), m_records.end(), [&rec](const auto& mine) {
        return mine->m_bDeleted != 1 && mine->m_strProductCode == rec.m_strProductCode &&
               mine->m_strTitle == rec.m_strTitle;
    });
}

CMemRecord& CMemCard::AppendCopy(const CMemRecord& src, int nSlot) {
    auto rec = std::make_unique<CMemRecord>();
    *rec = src;
    // Changed, so that the writers place every block of it anew: where its blocks sat on the
    // source card says nothing about the target.
    rec->m_bDeleted = 0;
    rec->m_bChanged = 1;
    rec->m_nSlot = nSlot;
    m_records.push_back(std::move(rec));
    return *m_records.back();
}

bool CMemCard::ChangedOnDisk() const {
    if (!m_diskState) {
        return false;
    }
    // A file that can no longer be read, or is gone, is not the one that was read either.
    try {
        CFile file(m_strFileName, CFile::Mode::Read);
        return !file.GetState().SameContent(*DiskState());
    } catch (const CFileException&) {
        return true;
    }
}

bool CMemCard::IsOwnFile(const std::string& strPath) const {
    if (strPath == m_strFileName) {
        return true;
    }
    if (!m_diskState) {
        return false;
    }
    return CFile::Names(strPath, *m_diskState);
}
