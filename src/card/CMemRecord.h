#pragma once

#include "card/CardLayout.h"
#include "card/SaveChain.h"
#include "platform/CBitmap.h"
#include "platform/IDrawContext.h"
#include "platform/WinTypes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One further block of a save that runs over several blocks: its directory frame and block as
// read, and the position (or Memory Library entry) it was read from.
struct CSaveBlock {
    CSaveBlock() = default;
    CSaveBlock(const cardlayout::Frame& f, const cardlayout::Block& b, std::int32_t n)
        : frame(f), block(b), nSlot(n) {}

    cardlayout::Frame frame{};
    cardlayout::Block block{};
    std::int32_t nSlot = 0;
};

// One save on a card: the directory frame and the block of its first position, kept byte for
// byte as read, with what is decoded from them for display and the two flags the writers go by.
// A save that runs over several blocks carries the others along, so that it is kept, copied and
// written as one unit; titles, icons and lists come from the first block alone. Block i of the
// save (0 being the first) is reached the same way for every i, through BlockFrame, BlockData
// and BlockSlot.
//
// Strings are byte strings: product code and save identifier are copied from the frame as they
// stand, and the title holds one byte per Shift-JIS code. TitleText is the same title decoded
// for display.
class CMemRecord {
public:
    CMemRecord();
    // A record holding frame and block, not yet decoded.
    CMemRecord(const cardlayout::Frame& frame, const cardlayout::Block& block);
    CMemRecord(const CMemRecord&) = delete;
    virtual ~CMemRecord();

    // Copies every field and gives this record icons of its own.
    CMemRecord& operator=(const CMemRecord& src);

    // Decodes the frame and block. Returns 1 when the frame holds a save, 0 when its product
    // code is empty (then nothing past the product code is decoded).
    int Decode(int nSlot);

    // Blocks the save occupies on a card: the first one and the further ones.
    int BlockCount() const { return 1 + static_cast<int>(m_more.size()); }

    // Block i of the save, 0 <= i < BlockCount(): its frame and block as held, and the place
    // (position or Memory Library entry) it was read from.
    const cardlayout::Frame& BlockFrame(int i) const;
    const cardlayout::Block& BlockData(int i) const;
    std::int32_t BlockSlot(int i) const;

    // Puts one more block at the end of the save.
    void AddBlock(const cardlayout::Frame& frame, const cardlayout::Block& block,
                  std::int32_t nSlot);

    // Whether the save was removed from its card since the card was read (Delete, Clear, Cut, the
    // source of a Move): the lists, the numbering of saves and the writers pass over it. Another
    // thing than a save the console deleted (IsConsoleDeleted), which is still listed.
    bool IsRemoved() const { return m_bDeleted == 1; }

    // Whether the console deleted the save: its first frame is a first block in the deleted
    // life (0xA1). A console deletes by flipping the state of each block and nothing more, so
    // such a save is still whole unless a later save took one of its blocks.
    bool IsConsoleDeleted() const;

    // Gives every block the live state of its part in the save: 0x51 for the first block, 0x52
    // for a middle one and 0x53 for the last. Each check byte takes the same change as its state
    // byte, so a wrong one stays exactly as wrong.
    void SetLiveStates();

    // The frame that block i carries once the save is placed on an image from position p on:
    // linked to the next position, the last one to the end mark.
    cardlayout::Frame PlacedFrame(int i, int p) const;

    // Whether the save already sits on an image from position p on exactly as a writer would
    // place it: every block where it goes and every frame carrying the link it would get.
    bool SitsAt(int p) const;

    // Tells the record that a writer put it on an image from position p on (every block linked
    // to its place), or into Memory Library entries n.. with bLibrary: where it now sits in the
    // card's own file, so that the next save of the same card judges SitsAt by that.
    void PlacedAt(int p, bool bLibrary);

    // Whether a Memory Library file can hold the save: whether its first frame passes
    // savechain::StartsLibrarySave, the one rule of which entries such a file's reader keeps.
    bool KeptByLibrary() const;

    // The title as the console shows it, as UTF-8 text: block bytes 0x04 to 0x43 decoded from
    // Shift-JIS (CCardConverter::SjisToUtf8). It is what the lists show; the rules go by
    // m_strTitle.
    std::string TitleText() const;

    // The comment for display: printable ASCII as it stands, any other byte as "?".
    std::string CommentText() const;

    // Draws the save's first icon frame, from m_block and m_clut, enlarged to fill rect of pDC:
    // the 16 x 16 pixels are plotted at rect's top left corner, then stretched over the whole
    // rectangle with every pixel repeated, never smoothed, and the aspect ratio not kept.
    // The icon bitmaps play no part. Returns true.
    bool DrawIcon(IDrawContext* pDC, CRect rect) const;

    std::array<std::uint8_t, cardlayout::kClutSize> m_clut{};
    std::uint8_t m_bChanged = 0;
    std::uint8_t m_bDeleted = 0;
    std::int32_t m_nSlot = 0; // the record's position on its card (not a window's slot)
    cardlayout::Frame m_frame{};
    cardlayout::Block m_block{};
    std::string m_strProductCode;
    std::string m_strSaveId;
    std::string m_strTitle;
    std::unique_ptr<CBitmap> m_pIcon1;
    std::unique_ptr<CBitmap> m_pIcon2;
    std::unique_ptr<CBitmap> m_pIcon3;
    std::vector<CSaveBlock> m_more; // the further blocks, in the order the save links them
    // The save's comment as a DexDrive image holds it beside its position: the bytes as written,
    // up to the first zero. Only DexDrive images keep it; it goes along on Copy and Move.
    std::string m_strComment;
    // How the first frame's size field compares with the blocks the save was given.
    savechain::SizeNote m_sizeNote = savechain::SizeNote::Agrees;
};
