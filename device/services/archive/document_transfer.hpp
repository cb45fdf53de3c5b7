#pragma once
// A fiscal-storage document handed out block by block (0xFF3B) after its request (0xFF3A)
// announced how many bytes it has.
#include <cstddef>
#include <cstdint>

#include "device/protocol/answers/fs_document_answers.hpp"

namespace orvanta {

// Judges each answer to a block request against the announced length, so that every reader
// of such a document takes exactly the document, or fails: one more block past the last,
// refused or empty, ends it whole; a document that ends before its announced length (an empty
// block), or runs past it, fails with OutOfRangeException (-9) naming both lengths. A refusal
// before the end fails with the register's code, as any refused command does.
class DocumentTransfer {
public:
    DocumentTransfer(std::uint32_t number, std::size_t announced) noexcept : number_(number), announced_(announced) {}

    // True when the answer carries the document's next bytes, false when it ends the
    // document whole.
    bool takes(const FsDocTLVReadCommandFields& answer);

private:
    std::uint32_t number_;
    std::size_t announced_;
    std::size_t received_ = 0;
};

}  // namespace orvanta
