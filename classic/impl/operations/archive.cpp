// The fiscal-storage archive in three steps: a new list starting with the registration
// document, one document added per call, and the list written to a "CRPT" file. The list
// lives in the implementation object between the calls and is emptied only once a file
// holds it, so a save that failed can be retried.
#include <cstdint>
#include <vector>

#include "classic/impl/impl.hpp"
#include "classic/impl/replacing_file.hpp"

namespace {

constexpr std::int32_t kGenericFailure = -8;
// The tag of a product's marking code: with MarkingOnly the file keeps only the documents
// holding one.
constexpr std::uint16_t kMarkingTag = 1162;

}  // namespace

void classic_interface::Impl::FNBeginReadArchive() {
    archiveDocuments.clear();
    archiveDocuments = device->beginReadArchive();
}

void classic_interface::Impl::FNReadArchiveItem() {
    if (archiveDocuments.empty()) throw orvanta::BadCommandResultException(kGenericFailure, "Call FNBeginReadArchive first");
    device->addDocToArchive(static_cast<std::uint32_t>(DocumentNumber.get()), archiveDocuments);
}

void classic_interface::Impl::FNSaveArchive() {
    orvanta::ArchiveOptions options;
    options.tagFilter = MarkingOnly.get() ? kMarkingTag : 0;
    options.crc = true;
    std::vector<std::uint8_t> bytes;
    orvanta::ZelmorFiscalPrinter::createBinaryArchive(bytes, options, archiveDocuments);
    orvanta::ReplacingFile file(FileName.get(), "FileName", logger);
    file.write(bytes.data(), bytes.size());
    file.commit();
    archiveDocuments.clear();
}
