#pragma once

#include <string>
#include <string_view>

// What came of restoring a save that the console deleted. A console deletes a save by flipping
// the state of each of its blocks, so the save comes back whole as long as no later save took
// one of its blocks; when one did, the result names the block and the save that now uses it.
struct UndeleteResult {
    enum class Outcome {
        Restored,
        NotDeleted, // the save is in use, or whatever deleted it was not a console
        BlockTaken, // a block the save needs now belongs to another save
        BlockLost,  // a block the save needs holds nothing the save could own
        Incomplete, // the save's blocks are not all on this card, and which is missing is unknown
        NoRoom,     // the blocks the save takes back no longer fit beside the other saves
    };

    bool IsRestored() const { return outcome == Outcome::Restored; }

    Outcome outcome = Outcome::Restored;
    // Titles as the lists show them (CMemRecord::TitleText), so that a message names a save as
    // the user sees it.
    std::string strTitle;       // the save's title
    int nBlock = -1;            // BlockTaken, BlockLost: the position the save needs
    std::string strHolderTitle; // BlockTaken: the title of the save that now uses nBlock
    int nBlocks = 0;            // NoRoom: how many blocks the save would take back
};

// The sentence that tells the user why a save was not restored, naming each save by its title
// as the lists show it; empty for a save that was.
std::string UndeleteRefusal(const UndeleteResult& result);

// Makes a title fit for where a message goes, for a medium that must escape some text.
using TitleText = std::string (*)(std::string_view title);

// The same sentence with each title passed through showTitle first.
std::string UndeleteRefusal(const UndeleteResult& result, TitleText showTitle);
