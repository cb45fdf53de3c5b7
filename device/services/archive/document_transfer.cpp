#include "device/services/archive/document_transfer.hpp"

#include <fmt/format.h>

#include "device/protocol/exceptions.hpp"

namespace orvanta {

bool DocumentTransfer::takes(const FsDocTLVReadCommandFields& answer) {
    const bool whole = received_ == announced_;
    if (answer.result != 0) {
        if (whole) return false;
        throwIfFailed(answer);
    }
    if (answer.tlv.empty()) {
        // A storage that answers success with nothing has no more to give: the document is
        // whole only when every announced byte came.
        if (whole) return false;
        throw OutOfRangeException(fmt::format("document {}: the fiscal storage handed out {} of the {} bytes it announced",
                                              number_, received_, announced_));
    }
    received_ += answer.tlv.size();
    if (received_ > announced_)
        throw OutOfRangeException(
            fmt::format("document {}: the fiscal storage handed out more than the {} bytes it announced", number_, announced_));
    return true;
}

}  // namespace orvanta
