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
    for (const CMemRecord& rec : Listed()) {
        if (n++ == nIndex) {
            return &rec;
        }
    }
    return nullptr;
}

void CMemCard::DeleteRecord(int nIndex) {
    if (CMemRecord* rec = LiveRecord(nIndex)) {
        rec->m_bDeleted = 1;
        rec->m_bChanged = 1;
        m_bModified = 1;
    }
}

void CMemCard::DeleteAllRecords() {
    if (CountLiveRecords() > 0) {
        m_bModified = 1;
    }
    for (auto& rec : m_records) {
        rec->m_bChanged = 1;
        rec->m_bDeleted = 1;
    }
}

int CMemCard::CountLiveRecords() const {
    const auto listed = Listed();
    return static_cast<int>(std::distance(listed.begin(), listed.end()));
}

int CMemCard::CountLiveBlocks() const {
    int n = 0;
    for (const CMemRecord& rec : Listed()) {
        n += rec.BlockCount();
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
    const auto listed = Listed();
    return std::any_of(listed.begin(), listed.end(), [&rec](const CMemRecord& mine) {
        return mine.m_strProductCode == rec.m_strProductCode && mine.m_strSaveId == rec.m_strSaveId;
    });
}

bool CMemCard::HoldsCopyOf(const CMemRecord& rec) const {
    const auto listed = Listed();
    return std::any_of(listed.begin(), listed.end(), [&rec](const CMemRecord& mine) {
        if (mine.m_strProductCode != rec.m_strProductCode || mine.m_strTitle != rec.m_strTitle ||
            mine.BlockCount() != rec.BlockCount()) {
            return false;
        }
        for (int i = 0; i < rec.BlockCount(); ++i) {
            if (mine.BlockData(i) != rec.BlockData(i)) {
                return false;
            }
        }
        return true;
    });
}

bool ContainerKeeps(CardFormat format, const CMemRecord& rec) {
    return GetCardFormatInfo(format).isImage || rec.KeptByLibrary();
}

bool CMemCard::Keeps(const CMemRecord& rec) const {
    return ContainerKeeps(m_nFormat, rec);
}

int CMemCard::CountDroppedBy(CardFormat format) const {
    const auto listed = Listed();
    return static_cast<int>(
        std::count_if(listed.begin(), listed.end(),
                      [format](const CMemRecord& rec) { return !ContainerKeeps(format, rec); }));
}

CMemRecord& CMemCard::AppendCopy(const CMemRecord& src, int nSlot) {
    auto rec = std::make_unique<CMemRecord>();
    *rec = src;
    // Changed, so that the writers place every block of it anew: where its blocks sat on the
    // source card says nothing about the target.
    rec->m_bDeleted = 0;
    rec->m_bChanged = 1;
    rec->m_nSlot = nSlot;
    // A comment the card cannot keep would be shown until the card is read again, then gone.
    if (!KeepsComments()) {
        rec->m_strComment.clear();
    }
    m_records.push_back(std::move(rec));
    m_bModified = 1;
    return *m_records.back();
}

bool CMemCard::ChangedOnDisk() const {
    if (!m_diskState) {
        return false;
    }
    // A file that can no longer be read, or is gone, is not the one that was read either.
    try {
        return ChangedSinceRead();
    } catch (const CFileException&) {
        return true;
    }
}

bool CMemCard::ChangedSinceRead() const {
    if (!m_diskState) {
        return false;
    }
    if (!CFile::Exists(m_strFileName)) {
        return true;
    }
    CFile file(m_strFileName, CFile::Mode::Read);
    return !file.GetState().SameContent(*DiskState());
}

bool CMemCard::IsOwnFile(const std::string& strPath) const {
    // By its name first: a new file that another program renamed over the one read is the
    // card's own file, changed. A relative name and the absolute one a file dialog gives are
    // one name, and a link to the file the card's name gives now is that file.
    if (strPath == m_strFileName ||
        (!strPath.empty() && CFile::AbsolutePath(strPath) == CFile::AbsolutePath(m_strFileName)) ||
        CFile::SameFile(strPath, m_strFileName)) {
        return true;
    }
    if (!m_diskState) {
        return false;
    }
    return CFile::Names(strPath, *m_diskState);
}

bool CMemCard::KeepsComments() const {
    // The comments live in the DexDrive header, which the writer builds anew for every save.
    return GetCardFormatInfo(m_nFormat).rewritesHeader;
}

void CMemCard::SetComment(CMemRecord& rec, std::string text) {
    rec.m_strComment = std::move(text);
    rec.m_bChanged = 1;
    m_bModified = 1;
}
