/*
 * Holds one save's raw directory frames and blocks and derives from them what is shown. A record
 * is filled with its first frame and block, Decode then fills the texts, colour table and icons,
 * and AddBlock appends further blocks. Block i is the record's own fields for i = 0 and m_more[i -
 * 1] after that. Writers can ask SitsAt whether a place already matches, take frames from
 * PlacedFrame, and report back through PlacedAt, which changes what SitsAt compares next.
 */
#include "card/CMemRecord.h"

#include "card/CCardConverter.h"

#include <algorithm>
#include <array>
#include <span>

namespace {

// Bytes up to the first zero, at most `length` of them.
std::string FixedText(std::span<const std::uint8_t> bytes) {
    // A field with no zero byte is taken whole: ten filled product code bytes give ten characters.
    const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
    return std::string(bytes.begin(), end);
}

// A null icon stays null, as in a record that was never decoded.
std::unique_ptr<CBitmap> CopyIcon(const std::unique_ptr<CBitmap>& icon) {
    return icon ? std::make_unique<CBitmap>(*icon) : nullptr;
}

} // namespace

CMemRecord::CMemRecord() = default;

CMemRecord::CMemRecord(const cardlayout::Frame& frame, const cardlayout::Block& block)
    : m_frame(frame), m_block(block) {}

CMemRecord::~CMemRecord() = default;

CMemRecord& CMemRecord::operator=(const CMemRecord& src) {
    if (this == &src) {
        return *this;
    }
    // Fields are copied one by one because the icons need deep copies; a new member must be added
    // here or assignment silently drops it.
    m_bDeleted = src.m_bDeleted;
    m_bChanged = src.m_bChanged;
    m_strSaveId = src.m_strSaveId;
    m_strTitle = src.m_strTitle;
    m_nSlot = src.m_nSlot;
    m_strProductCode = src.m_strProductCode;
    m_frame = src.m_frame;
    m_block = src.m_block;
    m_clut = src.m_clut;
    m_more = src.m_more;
    m_sizeNote = src.m_sizeNote;
    m_strComment = src.m_strComment;
    m_pIcon1 = CopyIcon(src.m_pIcon1);
    m_pIcon2 = CopyIcon(src.m_pIcon2);
    m_pIcon3 = CopyIcon(src.m_pIcon3);
    return *this;
}

const cardlayout::Frame& CMemRecord::BlockFrame(int i) const {
    // at() throws for an i outside the save; a negative i wraps to a huge index and throws too.
    return i == 0 ? m_frame : m_more.at(static_cast<std::size_t>(i - 1)).frame;
}

const cardlayout::Block& CMemRecord::BlockData(int i) const {
    return i == 0 ? m_block : m_more.at(static_cast<std::size_t>(i - 1)).block;
}

std::int32_t CMemRecord::BlockSlot(int i) const {
    return i == 0 ? m_nSlot : m_more.at(static_cast<std::size_t>(i - 1)).nSlot;
}

void CMemRecord::AddBlock(const cardlayout::Frame& frame, const cardlayout::Block& block,
                          std::int32_t nSlot) {
    // States and links are left as given. Call order sets the block's index, so SetLiveStates
    // belongs after the last AddBlock.
    m_more.push_back({frame, block, nSlot});
}

bool CMemRecord::IsConsoleDeleted() const {
    using namespace cardlayout;
    const std::uint8_t state = m_frame[kStateOffset];
    // 0xA1 passes; the free state 0xA0 has link part 0 and does not.
    return StateLife(state) == kLifeDeleted && StateLinkPart(state) == kLinkFirst;
}

void CMemRecord::SetLiveStates() {
    using namespace cardlayout;
    m_frame = savechain::Restated(m_frame, kStateInUse);
    for (std::size_t i = 0; i < m_more.size(); ++i) {
        // Two further blocks get 0x52 and 0x53; a single one gets 0x53 at once.
        const std::uint8_t state = i + 1 == m_more.size() ? kStateLast : kStateMiddle;
        m_more[i].frame = savechain::Restated(m_more[i].frame, state);
    }
}

cardlayout::Frame CMemRecord::PlacedFrame(int i, int p) const {
    return savechain::Relinked(BlockFrame(i), savechain::LinkFor(i, BlockCount(), p));
}

bool CMemRecord::SitsAt(int p) const {
    for (int i = 0; i < BlockCount(); ++i) {
        // Blocks must be consecutive: for p = 4, three blocks need slots 4, 5, 6, so 4, 7, 5 fails
        // at i = 1.
        if (BlockSlot(i) != p + i || PlacedFrame(i, p) != BlockFrame(i)) {
            return false;
        }
    }
    return true;
}

std::string CMemRecord::TitleText() const {
    using namespace cardlayout;
    return CCardConverter().SjisToUtf8(
        std::span<const std::uint8_t>(m_block).subspan<kTitleTextOffset, kTitleTextLength>());
}

bool CMemRecord::DrawIcon(IDrawContext* pDC, CRect rect) const {
    using namespace cardlayout;
    constexpr int side = static_cast<int>(kIconSide);
    std::array<COLORREF, kIconSide * kIconSide> colors{};
    // m_clut is filled by Decode; before that its entries are zero and the icon comes out black.
    CCardConverter().DecodeIconPixels(
        std::span<const std::uint8_t>(m_block).subspan<IconFrameOffset(0), kIconFrameSize>(),
        m_clut, colors);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            pDC->SetPixelV(rect.left + x, rect.top + y,
                           colors[static_cast<std::size_t>(side * y + x)]);
        }
    }
    // The plotted square is its own source: the context enlarges what it already holds.
    pDC->StretchBlt(rect, CRect{rect.left, rect.top, rect.left + side, rect.top + side});
    return true;
}

void CMemRecord::PlacedAt(int p, bool bLibrary) {
    for (int i = 0; i < BlockCount(); ++i) {
        cardlayout::Frame& frame = i == 0 ? m_frame : m_more[static_cast<std::size_t>(i - 1)].frame;
        std::int32_t& slot = i == 0 ? m_nSlot : m_more[static_cast<std::size_t>(i - 1)].nSlot;
        // Library entries keep their frames' links as they are; only the slots are renumbered.
        if (!bLibrary) {
            frame = PlacedFrame(i, p);
        }
        slot = p + i;
    }
}

bool CMemRecord::KeptByLibrary() const {
    return savechain::StartsLibrarySave(m_frame);
}

int CMemRecord::Decode(int nSlot) {
    using namespace cardlayout;
    m_nSlot = nSlot;
    // Both flags are cleared even when the product code is empty, so a caller marking the record
    // must do it after decoding.
    m_bDeleted = 0;
    m_bChanged = 0;

    const std::span<const std::uint8_t> frame(m_frame);
    m_strProductCode = FixedText(frame.subspan(kProductCodeOffset, kProductCodeLength));
    if (m_strProductCode.empty()) {
        // Save identifier, title, colour table and icons keep their earlier values on this return.
        return 0;
    }
    m_strSaveId = FixedText(frame.subspan(kSaveIdOffset, kSaveIdLength));

    const std::span<const std::uint8_t> block(m_block);
    std::copy_n(block.begin() + kClutOffset, kClutSize, m_clut.begin());

    // 40 codes, ended by the first that converts to zero. The first two characters are a
    // prefix the console puts before every title, and are dropped.
    CCardConverter conv;
    std::array<char, kTitleCodeCount> text{};
    const std::size_t n =
        conv.SjisToAscii(block.subspan<kTitleAreaOffset, kTitleAreaLength>(), text);
    // The limit keeps the start from passing the end: n = 12 leaves ten characters, n = 1 an empty
    // title.
    m_strTitle.assign(text.data() + std::min<std::size_t>(n, 2), text.data() + n);

    // Built from m_clut, so the copy above must come first. All three frames are decoded whatever
    // the icon flag says.
    const IconPalette palette{std::span<const std::uint8_t, kClutSize>(m_clut)};
    m_pIcon1 = conv.MakeIcon(block.subspan<IconFrameOffset(0), kIconFrameSize>(), palette);
    m_pIcon2 = conv.MakeIcon(block.subspan<IconFrameOffset(1), kIconFrameSize>(), palette);
    m_pIcon3 = conv.MakeIcon(block.subspan<IconFrameOffset(2), kIconFrameSize>(), palette);
    return 1;
}

std::string CMemRecord::CommentText() const {
    std::string text = m_strComment;
    for (char& c : text) {
        // Bytes from 0x80 up are caught either way: negative where char is signed, above 0x7E
        // where it is not.
        if (c < 0x20 || c > 0x7E) {
            c = '?';
        }
    }
    return text;
}
