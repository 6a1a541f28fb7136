#pragma once

#include "card/CMemRecord.h"
#include "cardfile/CMemCard.h"

#include <string>

// The rules by which a save may go from one card onto another, and a card into another container,
// for the window's Copy, Move and Convert and for the command-line tool alike. Each check gives
// the message that refuses the transfer, or null when the transfer may go on.
namespace savetransfer {

inline constexpr char kCardFullMessage[] = "另一个记忆卡已满";
inline constexpr char kSameSaveMessage[] = "另一记忆卡已存在同样记录!";
inline constexpr char kSameFormatMessage[] = "类型相同!不必转换";
inline constexpr char kLibrarySourceMessage[] = "本卡为记忆库格式,建议用拷贝方法.";

// Before the save is known: a card image whose saves already use every block takes none.
const char* RefusalOfTarget(const CMemCard& target);

// Once the save is known: too few free blocks for all of its blocks, then the same save (the
// same file name: product code and save identifier) already on the target. Room comes first, as it
// does before the save is known: a card without room refuses any save, whether or not it holds this
// one.
const char* RefusalOfSave(const CMemCard& target, const CMemRecord& save);

// Once the save is known: why the target's container would drop it at its next write, in a
// sentence naming it by its display title; empty when the target keeps it. A card image keeps
// every save; a Memory Library file only a save in use that names its game. With bRestoring, a
// save the console deleted is to be restored before it goes over (the window offers that), so
// only the other reasons count.
// pszRestore tells how such a save is restored.
std::string RefusalOfContainer(const CMemCard& target, const CMemRecord& save,
                               bool bRestoring = false,
                               const char* pszRestore = "restore it on a card image first");

// Converting a card read as `from` into a new file of container `to`: nothing to do when the two
// are the same (a Memory Library card into a Memory Library file is told so too), and a Memory
// Library card's saves reach another container by Copy or Move instead.
const char* RefusalOfConvert(CardFormat from, CardFormat to);

} // namespace savetransfer
