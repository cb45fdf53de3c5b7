// The raw TLV bytes of fiscal documents and registration requisites, TLV bytes back into text or
// JSON, and the structured requisite built tag by tag handed out as bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "classic/impl/impl.hpp"
#include "classic/impl/tag_from_properties.hpp"
#include "device/protocol/answers/command_fields.hpp"
#include "device/protocol/range_checks.hpp"
#include "device/services/tlv/tag_info.hpp"
#include "device/services/tlv/tlv_parse.hpp"
#include "device/services/tlv/tlv_text.hpp"

// Starts a document's transfer; its blocks come with FNReadFiscalDocumentTLV, so what an
// earlier document left in TLVData goes.
void classic_interface::Impl::FNRequestFiscalDocumentTLV() {
    const auto answer = device->requestDocumentTLV(static_cast<std::uint32_t>(DocumentNumber.get()));
    processResult(answer);
    DocumentType.set(answer.documentType);
    DataLength.set(answer.dataLength);
    TLVData.set(std::vector<std::uint8_t>());
}

// One block, replacing the one before: the application joins them itself. A document that
// ends before the length its request announced, or runs past it, fails with -9.
void classic_interface::Impl::FNReadFiscalDocumentTLV() {
    auto answer = device->readDocumentTLVBlock();
    processResult(answer);
    TLVData.set(std::move(answer.tlv));
}

// The tag is checked first, so that it is the one named when both are out of range.
void classic_interface::Impl::FNRequestRegistrationTLV() {
    device->nativePrinter();  // taken first: the reconnect rule runs even when a check fails
    const std::uint16_t tag = orvanta::checkedWordProperty(TagNumber, TagNumber.name());
    const std::uint8_t number = orvanta::checkedByteProperty(RegistrationNumber, RegistrationNumber.name());
    auto answer = device->requestRegistrationTLV(number, tag);
    processResult(answer);
    TLVData.set(std::move(answer.tlv));
}

// Truncated bytes and nesting too deep fail in the parser with -9 and its own message, an
// unknown tag with -8; bytes that hold no requisite at all are refused here.
void classic_interface::Impl::DecodeTLVData() {
    const std::vector<std::uint8_t>& data = TLVData.get();
    const auto list = orvanta::tlv::parseTLV(data.data(), data.size(), 1, orvanta::tlv::getTagInfo);
    if (list.empty()) throw orvanta::BadCommandResultException(-8, "Unable to parse TLVData");
    StringForPrinting.set(dataPresentation == 1 ? orvanta::tlv::tlvListToJson(list)
                                                : orvanta::tlv::tlvToText(list, ShowTagNumber.get()));
}

// The structured requisite under construction is handed out once: afterwards a new one starts
// from nothing. Without one, the single tag the tag properties describe.
void classic_interface::Impl::GetTagAsTLV() {
    if (!stlvUnderConstruction) {
        TLVData.set(tagBytesFromProperties(*this));
        return;
    }
    TLVData.set(releaseStlvBytes());
}
