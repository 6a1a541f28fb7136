#include "app/CQuillboxDlg.h"

#include "card/IconStrip.h"
#include "cardfile/CardFormat.h"
#include "cardfile/SaveTransfer.h"
#include "cardfile/SingleSave.h"
#include "commands/SaveListEntry.h"
#include "platform/WholeFile.h"

#include <memory>
#include <optional>
#include <string>

namespace {

constexpr char kExportFilter[] = "Single Save (*.mcs) |*.mcs|";
constexpr char kImportFilter[] = "Single Saves|*.mcs;*.psv;*.mcb;*.bin|";
constexpr char kIconFilter[] = "PNG Image (*.png) |*.png|";
constexpr char kPngExtension[] = ".png";

// The icon goes out at the console's own size: one file pixel per icon pixel, as the command
// line gives it without --scale.
constexpr int kIconScale = 1;

} // namespace

const CMemRecord* CQuillboxDlg::FocusedSave() const {
    return m_pCurCard != nullptr ? m_pCurCard->LiveRecord(GetFocusedItem()) : nullptr;
}

std::optional<std::string> CQuillboxDlg::AskTargetFile(FileDialogRequest request,
                                                       std::string_view dottedExtension) {
    request.bOpenFileDialog = false;
    // The dialog does not ask about replacing a file: the name it returns may still get the
    // extension, and the file asked about must be the file written.
    request.flags = OFN_HIDEREADONLY;
    const std::optional<std::string> path = m_pHost->DoFileDialog(request);
    if (!path || path->empty()) {
        return std::nullopt;
    }
    const std::string strTarget = WithSingleSaveExtension(*path, dottedExtension);
    if (!ConfirmReplace(strTarget)) {
        return std::nullopt;
    }
    return strTarget;
}

void CQuillboxDlg::OnExportSave() {
    const CMemRecord* pSave = FocusedSave();
    if (pSave == nullptr) {
        return;
    }
    FileDialogRequest request;
    request.defExt = kMcsExtension + 1;
    request.fileName = ConsoleFileName(*pSave) + kMcsExtension;
    request.filter = kExportFilter;
    if (const auto strTarget = AskTargetFile(request, kMcsExtension)) {
        // The user has agreed to replace an existing file; a failure leaves it as it was.
        WriteMcs(*pSave, *strTarget, true);
    }
}

void CQuillboxDlg::OnImportSave() {
    if (m_pCurCard == nullptr || m_pCurList == nullptr) {
        return;
    }
    // Copy's checks in Copy's order: a full card says so before a file is asked for.
    if (const char* pszRefusal = savetransfer::RefusalOfTarget(*m_pCurCard)) {
        m_pHost->AfxMessageBox(pszRefusal, MB_OK);
        return;
    }
    FileDialogRequest request;
    request.bOpenFileDialog = true;
    request.flags = OFN_HIDEREADONLY;
    request.filter = std::string(kImportFilter) + kAllFilesFilter;
    const std::optional<std::string> path = m_pHost->DoFileDialog(request);
    if (!path || path->empty()) {
        return;
    }
    // A file that holds no save ends the command here, the card untouched.
    const std::unique_ptr<CMemRecord> pSave = ReadSingleSave(*path);
    if (const char* pszRefusal = savetransfer::RefusalOfSave(*m_pCurCard, *pSave)) {
        m_pHost->AfxMessageBox(pszRefusal, MB_OK);
        return;
    }
    if (const std::string why = savetransfer::RefusalOfContainer(*m_pCurCard, *pSave);
        !why.empty()) {
        m_pHost->AfxMessageBox(why, MB_OK);
        return;
    }

    // As Copy adds a save to its target: at the end of the card and of the list.
    const int nItem = m_pCurList->GetItemCount();
    m_pCurCard->AppendCopy(*pSave, nItem);
    PutSaveEntry(CurSlot(), nItem, *pSave);
}

void CQuillboxDlg::OnSaveIcon() {
    const CMemRecord* pSave = FocusedSave();
    if (pSave == nullptr) {
        return;
    }
    FileDialogRequest request;
    request.defExt = kPngExtension + 1;
    request.fileName = ConsoleFileName(*pSave) + kPngExtension;
    request.filter = kIconFilter;
    if (const auto strTarget = AskTargetFile(request, kPngExtension)) {
        WriteWholeFile(*strTarget,
                       m_pHost->EncodePng(iconstrip::Make(*pSave, kIconScale),
                                          iconstrip::Alpha(*pSave, kIconScale)),
                       true);
    }
}
