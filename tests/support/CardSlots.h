#pragma once

#include "app/CQuillboxDlg.h"
#include "cardfile/CardFormat.h"

#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// Ways to put a card into the current slot of a running main window without the Open dialog,
// doing what opening a file does once the user has picked it: a new card in the slot, its name
// and count shown, its list filled by the window's own routine. The slot must be empty.

// Reads path as a card of the given format.
CMemCard& OpenInCurrentSlot(CQuillboxDlg& dlg, const std::string& path, CardFormat format);

// A card made in code; nothing is read.
CMemCard& PutInCurrentSlot(CQuillboxDlg& dlg, std::unique_ptr<CMemCard> card);

// A card holding one decoded save per title, as a load of fileName would leave it.
std::unique_ptr<CMemCard> CardWithSaves(const std::vector<std::string>& titles,
                                        CardFormat format = kFormatMCD,
                                        const std::string& fileName = "");

// The titles of the card's saves not marked deleted, in record order, as the console shows
// them: what its list must show.
std::vector<std::string> LiveTitles(const CMemCard& card);

} // namespace testsupport
