#pragma once

#include "card/CMemRecord.h"
#include "cardfile/CMemCard.h"

// The rules by which a save may go from one card onto another, for the window's Copy and Move
// and for the command-line tool alike. Each check gives the message that refuses the transfer,
// or null when the transfer may go on.
namespace savetransfer {

inline constexpr char kCardFullMessage[] = "另一个记忆卡已满";
inline constexpr char kSameSaveMessage[] = "另一记忆卡已存在同样记录!";

// Before the save is known: a card image whose saves already use every block takes none.
const char* RefusalOfTarget(const CMemCard& target);

// Once the save is known: too few free blocks for all of its blocks, then the same save (product
// code and title) already on the target. Room comes first, as it does before the save is known:
// a card without room refuses any save, whether or not it holds this one.
const char* RefusalOfSave(const CMemCard& target, const CMemRecord& save);

} // namespace savetransfer
