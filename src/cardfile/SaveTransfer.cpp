#include "cardfile/SaveTransfer.h"

namespace savetransfer {

const char* RefusalOfTarget(const CMemCard& target) {
    return target.HasRoomFor(1) ? nullptr : kCardFullMessage;
}

const char* RefusalOfSave(const CMemCard& target, const CMemRecord& save) {
    if (!target.HasRoomFor(save.BlockCount())) {
        return kCardFullMessage;
    }
    if (target.HoldsSameSave(save)) {
        return kSameSaveMessage;
    }
    return nullptr;
}

const char* RefusalOfConvert(CardFormat from, CardFormat to) {
    if (to == from) {
        return kSameFormatMessage;
    }
    if (from == kFormatMLB) {
        return kLibrarySourceMessage;
    }
    return nullptr;
}

} // namespace savetransfer
