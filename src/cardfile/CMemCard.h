#pragma once

#include "card/CMemRecord.h"
#include "cardfile/CardFormat.h"
#include "cardfile/Undelete.h"
#include "platform/CFile.h"
#include "platform/CSafeFile.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

// A card image has 15 blocks for saves; a card whose saves need more cannot be written into one.
// A Memory Library file holds at most kMaxLibraryEntries blocks.
class CCardCapacityError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CardImageBytes; // a card image as read, in CMemCardLoad.cpp

// Words that mean one thing each, here and in every front end:
// - a slot is MemCard1 or MemCard2 of the window, each holding one card;
// - a record's position (m_nSlot) is where its first block sits on the card image, or its
//   entry in a Memory Library file;
// - a list entry (nIndex, nItem) counts only the records the card lists (Listed);
// - a save removed since the card was read (IsRemoved: Delete, Clear, Cut, a Move's source) is
//   gone from the lists and from the next write, though its record stays while the card lives;
// - a save deleted on the console (IsConsoleDeleted) is still listed, greyed, and can be
//   restored.

// The records a card lists, in record order: those not removed since the card was read. Entry i
// of a card's save list stands for the i-th of them; a walk over them is one pass, where
// LiveRecord(i) for each i would walk from the first every time.
template <class Record> class ListedRecords {
    using Owner = std::conditional_t<std::is_const_v<Record>, const std::unique_ptr<CMemRecord>,
                                     std::unique_ptr<CMemRecord>>;

public:
    class iterator {
    public:
        using value_type = std::remove_const_t<Record>;
        using reference = Record&;
        using pointer = Record*;
        using difference_type = std::ptrdiff_t;
        using iterator_category = std::forward_iterator_tag;

        iterator() = default;
        iterator(Owner* at, Owner* end) : m_at(at), m_end(end) { Skip(); }
        Record& operator*() const { return **m_at; }
        Record* operator->() const { return m_at->get(); }
        iterator& operator++() {
            ++m_at;
            Skip();
            return *this;
        }
        iterator operator++(int) {
            iterator was = *this;
            ++*this;
            return was;
        }
        bool operator==(const iterator& other) const { return m_at == other.m_at; }

    private:
        void Skip() {
            while (m_at != m_end && (*m_at)->IsRemoved()) {
                ++m_at;
            }
        }
        Owner* m_at = nullptr;
        Owner* m_end = nullptr;
    };

    ListedRecords(Owner* first, Owner* last) : m_first(first), m_last(last) {}
    iterator begin() const { return iterator(m_first, m_last); }
    iterator end() const { return iterator(m_last, m_last); }

private:
    Owner* m_first;
    Owner* m_last;
};

// Whether a file of that container keeps rec when written: a card image keeps every save, a
// Memory Library file only those it lists again when read (CMemRecord::KeptByLibrary).
bool ContainerKeeps(CardFormat format, const CMemRecord& rec);

// One card file loaded into a slot. The card owns its records; a record is never removed
// while the card lives. Deleting a save marks its record, and the lists, the numbering of saves
// and the writers all pass over marked records.
class CMemCard {
public:
    CMemCard();
    CMemCard(const CMemCard&) = delete;
    CMemCard& operator=(const CMemCard&) = delete;
    virtual ~CMemCard();

    // Where the m_nFormat that LoadFile reads in comes from: the file's name, which the file's
    // content overrules where it plainly is another container (FormatOfContent), or the user,
    // whose word stands.
    enum class FormatFrom { Name, User };

    // Reads the card file at strPath, in the container the user chose or, when chosen is empty,
    // the one FormatOfCardFile decides from its content and name. Every door that reads a card
    // file from a path the user gave comes through here. Errors as LoadFile.
    void Open(const std::string& strPath, std::optional<CardFormat> chosen = std::nullopt);

    // Reads the file named by m_strFileName in the container m_nFormat names, or the one its
    // content is (see FormatFrom); m_nFormat is then that container, so that every later write
    // keeps it. A short file reads as if the rest were zeros, and m_nMissingBytes says how much
    // is missing. File errors are thrown as CFileException, a Memory Library file of more than
    // kMaxLibraryEntries entries and a lack of memory too.
    void LoadFile(FormatFrom from = FormatFrom::Name);

    // What the user needs to hear about the file LoadFile read, in a sentence naming it: that
    // its content overruled its name, or that it is short; and in another, that an interrupted
    // save left its previous contents in another file (m_interruptedSaveCopy), and what to do
    // with that. Empty when none of these.
    std::string LoadNote() const;

    // Whether the card's file is no longer what LoadFile read (or the last write into it left):
    // another length, another modification time or other bytes, or gone. False for a card not
    // read from a file.
    bool ChangedOnDisk() const;

    // The same, but a file that is there and cannot be read is a CFileException rather than a
    // change: for a command that must tell a failing disk from another program's write.
    bool ChangedSinceRead() const;

    // Whether strPath names the card's own file: the path it was read from (relative or
    // absolute), the file read under another name, or a link to what that path names now.
    bool IsOwnFile(const std::string& strPath) const;

    // Writes the card to strPath in container nFormat: an existing file is updated in place,
    // a new one is created complete. The target is replaced only once the new contents are
    // complete on disk, so a failed write leaves it as it was. Throws CFileException (a lack of
    // memory too), or CCardCapacityError when an image container is asked to hold saves that need
    // more than its 15 blocks, or a Memory Library file more than kMaxLibraryEntries.
    void SaveFile(std::string strPath, CardFormat nFormat);

    // Writes the card to strPath in container nFormat as a complete new file, as if none of
    // that name existed: the file the path names, if any, is replaced only once the new one is
    // complete, so a failure leaves it as it was. Errors as SaveFile.
    void CreateFile(std::string strPath, CardFormat nFormat);

    // Writes the card to strPath in container nFormat as a new file, never replacing one: when
    // the file exists, or another program makes it while this one is written, nothing of it is
    // touched and a CFileException with EEXIST says so. Errors otherwise as SaveFile.
    void CreateNewFile(std::string strPath, CardFormat nFormat);

    // Makes the record at list position nIndex (deleted records count) the current one, when
    // 0 <= nIndex < m_nCount.
    void SelectRecord(int nIndex);

    // Removes the save at list entry nIndex: its record is marked removed and changed, and the
    // card modified. Out-of-range numbers change nothing.
    void DeleteRecord(int nIndex);

    // Removes every save: each record is marked removed and changed, and the card modified when
    // it listed any.
    void DeleteAllRecords();

    // The records the card lists, in list order.
    ListedRecords<CMemRecord> Listed() {
        return {m_records.data(), m_records.data() + m_records.size()};
    }
    ListedRecords<const CMemRecord> Listed() const {
        return {m_records.data(), m_records.data() + m_records.size()};
    }

    // The record that list entry nIndex stands for: the nIndex-th record not marked deleted,
    // in the card's record order; null when there is no such entry.
    CMemRecord* LiveRecord(int nIndex);
    const CMemRecord* LiveRecord(int nIndex) const;

    // Number of records not marked deleted: the entries of the card's save list.
    int CountLiveRecords() const;

    // Blocks that the records not marked deleted take on a card image.
    int CountLiveBlocks() const;

    // Whether a save of nBlocks blocks still fits beside the saves not marked deleted: a card
    // image has 15 blocks for saves, a Memory Library file takes any number.
    bool HasRoomFor(int nBlocks) const;

    // Whether a save not marked deleted has the file name of rec: its product code and its save
    // identifier, both compared byte for byte. The file name is what a console tells saves
    // apart by, so a card cannot hold two under one name, while two saves of one game under one
    // title but distinct names are distinct saves. The title does not count: a game may change
    // it with every write (a play time in it) and it is still the same save.
    bool HoldsSameSave(const CMemRecord& rec) const;

    // Whether the card lists a save with rec's product code and title whose every block holds
    // the bytes of rec's: what a card read back from the file a copy went into must show before
    // the copy's source may let go of it.
    bool HoldsCopyOf(const CMemRecord& rec) const;

    // Whether the card's container keeps rec when it is written (ContainerKeeps).
    bool Keeps(const CMemRecord& rec) const;

    // The listed saves that a file of that container would not keep.
    int CountDroppedBy(CardFormat format) const;

    // Appends a copy of src, with all its blocks and icons of its own, as a changed save that
    // is not marked deleted and stands at list position nSlot; the card is then modified. Returns
    // the new record.
    CMemRecord& AppendCopy(const CMemRecord& src, int nSlot);

    // Brings back the save with visible number nIndex, which the console deleted: every block
    // gets its live state again (0x51, 0x52, 0x53, check bytes changed by as much), and the save
    // is marked changed and the card modified. A save whose links the console cleared takes
    // back the unclaimed deleted blocks right after it, as many as its size names. Refused,
    // changing nothing, when a block the save needs is no longer its own; the result says which
    // and, when another save took it, which save.
    UndeleteResult Undelete(int nIndex);

    // Gives rec (a save of this card) the comment text: it is changed, and the card modified.
    void SetComment(CMemRecord& rec, std::string text);

    // Whether the card's container keeps a comment for each save (a DexDrive image, in its
    // header): the one rule for Edit Comment, the tool's comment command and a save's copy.
    bool KeepsComments() const;

    // Number of saves not marked deleted that the console deleted.
    int CountConsoleDeleted() const;

    CardFormat m_nFormat = kFormatMCD;
    std::uint8_t m_bModified = 0;
    int m_nCount = 0; // records kept by the load; Copy, Move and Delete leave it alone
    std::string m_strFileName;
    CMemRecord* m_pCurRecord = nullptr; // points into m_records
    std::vector<std::unique_ptr<CMemRecord>> m_records;
    // Deleted middle and last blocks of the loaded image that no save claimed: on a card whose
    // console cleared a deleted save's links, the rest of that save. Kept for Undelete; they
    // are not listed. An image writer puts those that Undelete would take back right behind
    // their deleted save, room allowing (CarriedOrphans), and passes over the rest.
    std::vector<CSaveBlock> m_orphans;
    // Frames 16..63 of block 0 as the loaded image holds them, written into every new image
    // file made of this card. A card of no image (new, or read from a Memory Library file, or
    // from an image too short to hold block 0) has them as a console's format leaves them.
    cardlayout::DirectoryTail m_directoryTail = cardlayout::kFormattedTail;

    // What LoadFile found besides the saves. The format the file's name gave when its content
    // overruled it (m_nFormat holds the one read), and the bytes the file lacks to be whole in
    // its container, which read as zeros: 0 for a complete file.
    std::optional<CardFormat> m_namedFormat;
    std::uint64_t m_nMissingBytes = 0;
    // The bytes behind a complete image that nothing reads (a DexDrive file with more behind
    // its card): told like a short file, since a save drops them.
    std::uint64_t m_nExtraBytes = 0;
    // The card was read from behind the signed header of a PSP or PS Vita card, which no
    // writer makes (see kVmpSignature): m_nFormat is the plain image it holds.
    bool m_bVmp = false;
    // The file that holds the card as it was before a save in place of it was cut short (by a
    // power cut, a crash or a kill) part way, when the file holds neither those contents nor the
    // ones that save was writing: the card is torn, and opening that file, or copying it over
    // the card, has the old card back. See CSaveJournal for where it lives and when it goes.
    std::optional<std::string> m_interruptedSaveCopy;

private:
    // The two writers: one for every container that holds a card image, one for the Memory
    // Library. Each takes the target path as given; a path without any "." gets the extension
    // of nFormat's row.
    void WriteImage(const std::string& strPath, CardFormat nFormat);
    void WriteLibrary(const std::string& strPath, CardFormat nFormat);

    // Whether writing the file strTarget in nFormat must write every save, because the places
    // the records had when loaded say nothing about that file.
    bool MustWriteEverySave(const std::string& strTarget, CardFormat nFormat) const;

    // Whether writing strTarget in nFormat must build the file anew, header and all, even
    // though it exists.
    bool MustStartAfresh(const std::string& strTarget, CardFormat nFormat) const;

    // Per record, the m_orphans (indices, in save order) that an image writer puts right behind
    // it: the blocks Undelete would take back for a deleted save, so that it still can once the
    // card is read back from the file written. Where the saves and those blocks would need more
    // than the card's 15 blocks, the saves win: a deleted save whose blocks find no room, in
    // record order, is written without them, as the console sees them (free).
    std::vector<std::vector<std::size_t>> CarriedOrphans() const;

    // Tells the records where the write just made into the card's own file put them, and the
    // orphans carried with them (see CarriedOrphans; null for a Memory Library file, which
    // keeps none) where they went; orphans not carried are gone from the file and the card.
    void NotePlaces(bool bLibrary, const std::vector<std::vector<std::size_t>>* carried);

    // Whether strTarget exists and plainly holds a container other than nFormat.
    static bool HoldsAnotherContainer(const std::string& strTarget, CardFormat nFormat);

    // The safe file a writer writes strTarget through: a copy of the file to update, or empty
    // when the file is built anew.
    CSafeFile::Start WriterStart(const std::string& strTarget, CardFormat nFormat) const;

    // Whether record r can be restored, and with which of m_orphans (indices, in save order).
    UndeleteResult JudgeUndelete(std::size_t r, std::vector<std::size_t>& tail) const;

    // m_diskState complete, its content hash taken from the bytes kept if need be.
    std::optional<FileState> DiskState() const;

    // The save read from this card image that holds position p among its blocks, if any does.
    const CMemRecord* LoadedHolderOf(int p) const;

    bool m_bCreating = false;    // set while CreateFile or CreateNewFile writes
    bool m_bNewFileOnly = false; // set while CreateNewFile writes
    // The file as last read or written into, but for its content hash, which stays to be taken
    // from m_pReadBytes while they are kept.
    std::optional<FileState> m_diskState;
    // The bytes of the card image as last read, kept so that their hash is taken only when a
    // save first compares the file with them: a card opens without hashing all of it. Empty
    // once the file was written into, or when the hash was taken while reading.
    std::shared_ptr<const CardImageBytes> m_pReadBytes;
    std::optional<FileState> m_writtenState; // the file the last writer wrote, as it left it
    bool m_bWantWrittenState = true;         // whether the writer is to find m_writtenState out
};
