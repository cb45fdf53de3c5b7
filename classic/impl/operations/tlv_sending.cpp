// Requisites sent to the fiscal storage: ready TLV bytes, one tag described by the tag
// properties, a structured requisite built level by level, and the few requisites the driver
// builds itself (the e-mail addresses, printed as well, and the additional user requisite).
// Document requisites go with 0xFF0C, those of the position just registered with 0xFF4D.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "classic/impl/impl.hpp"
#include "classic/impl/tag_from_properties.hpp"
#include "device/protocol/range_checks.hpp"
#include "device/services/tables/device_tables.hpp"
#include "device/services/tlv/tag_info.hpp"

namespace {

using Impl = classic_interface::Impl;
using Bytes = std::vector<std::uint8_t>;
using orvanta::tlv::Stlv;

constexpr std::int32_t kResultFailure = -8;
constexpr const char* kNoStlvOpen = "Call FNBeginSTLVTag first";
constexpr const char* kStlvIsBuiltByLevels = "Use FNBeginSTLVTag to add STLV";
// The tag type that names a structured requisite.
constexpr std::int32_t kStlvTagType = 8;

constexpr std::uint16_t kProductCodeTag = 1162;
// The marking types whose product code marks the goods as marked, as the first two value
// bytes carry them (big-endian).
constexpr std::array<std::uint16_t, 4> kMarkedProductKinds{0x444D, 0x5246, 0xC514, 0xC51E};

constexpr std::uint16_t kCustomerContactTag = 1008;
constexpr std::uint16_t kSenderEmailTag = 1117;
constexpr std::uint8_t kCustomerContactPrintBit = 0x10;
constexpr std::uint8_t kSenderEmailPrintBit = 0x08;
constexpr std::uint16_t kUserAttributeTag = 1084;
constexpr std::uint16_t kUserAttributeNameTag = 1085;
constexpr std::uint16_t kUserAttributeValueTag = 1086;

// A text beginning with this goes to the storage without it and is not printed.
constexpr std::string_view kNoPrintPrefix = "//";

// Where a register keeps whether requisites sent to the storage are printed too, by model
// kind: kind 1 one switch for all (0 prints), kind 0 one bit per requisite (clear prints).
// Other kinds print none.
struct RequisitePrintSetting {
    std::uint8_t modelKind;
    std::uint8_t table;
    std::uint16_t row;
    std::uint8_t field;
    bool perRequisiteBits;
};
constexpr std::array<RequisitePrintSetting, 2> kRequisitePrintSettings{{
    {1, 1, 1, 50, false},
    {0, 17, 1, 12, true},
}};

// Only the first requisite of the bytes is looked at: a product code of marked goods is
// tag 1162 whose value begins with one of the marking types above.
bool isMarkedProductCode(const Bytes& bytes) {
    if (bytes.size() < 6) return false;
    const auto tag = static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
    const auto kind = static_cast<std::uint16_t>(bytes[4] << 8 | bytes[5]);
    return tag == kProductCodeTag &&
           std::find(kMarkedProductKinds.begin(), kMarkedProductKinds.end(), kind) != kMarkedProductKinds.end();
}

void requireStlv(const Impl& impl) {
    if (!impl.stlvUnderConstruction) throw orvanta::BadCommandResultException(kResultFailure, kNoStlvOpen);
}

// The open level TagID names.
Stlv& levelOfTagId(Impl& impl) {
    const std::int32_t id = impl.TagID.get();
    if (id < 0 || static_cast<std::size_t>(id) >= impl.stlvLevels.size()) orvanta::throwInvalidProperty(impl.TagID.name());
    return *impl.stlvLevels[static_cast<std::size_t>(id)];
}

// The encoding of the tag the properties describe. A structured requisite has no value
// property: an empty write would pass for a requisite sent, so it is refused.
Bytes singleTagBytes(const Impl& impl) {
    const auto tag = makeTagFromProperties(impl);
    if (!tag) throw orvanta::BadCommandResultException(kResultFailure, kStlvIsBuiltByLevels);
    return orvanta::tlv::toBytes(*tag);
}

bool registerPrintsRequisite(Impl& impl, std::uint8_t bit) {
    const std::uint8_t kind = impl.device->getDeviceProperties().getModelKind();
    for (const auto& setting : kRequisitePrintSettings) {
        if (setting.modelKind != kind) continue;
        const std::uint64_t value =
            impl.device->tables()->readUnsigned(setting.table, setting.row, setting.field, orvanta::kSysAdmin);
        return (setting.perRequisiteBits ? value & bit : value) == 0;
    }
    return false;
}

// The line a reader sees: the tag table's formatter where it has one, else its print name and
// the text. Both are UTF-8, whatever the storage got.
std::string requisiteLine(const orvanta::tlv::TagInfo& info, const orvanta::tlv::AbstractTLV& tlv,
                          const std::string& text) {
    if (info.formatter != nullptr) return info.formatter(tlv);
    return std::string(info.printName) + ": " + text;
}

// Prints through the wrapping printer, which reads StringForPrinting; the application's text
// comes back whatever the printing did.
void printRequisiteLine(Impl& impl, const std::string& line) {
    const std::string kept = impl.StringForPrinting.get();
    impl.StringForPrinting.set(line);
    try {
        impl.doPrintStringWithWrap(1);
    } catch (...) {
        impl.StringForPrinting.set(kept);
        throw;
    }
    impl.StringForPrinting.set(kept);
}

// Sends a text requisite to the document, then prints it unless the text began with "//", the
// driver skips requisite printing or the register's setting says not to. A failed print fails
// the operation although the storage already has the requisite.
void sendTextRequisite(Impl& impl, std::uint16_t tag, const std::string& text, std::uint8_t printBit) {
    const bool noPrint = text.starts_with(kNoPrintPrefix);
    const std::string value = noPrint ? text.substr(kNoPrintPrefix.size()) : text;
    const auto& info = orvanta::tlv::getTagInfo(tag);
    const auto tlv = orvanta::tlv::StringTLV::fromUtf8(tag, value);
    auto& printer = impl.device->nativePrinter();
    impl.processResult(printer->fsDocTLVWrite(orvanta::tlv::toBytes(*tlv)));
    if (noPrint || impl.skipRequisitePrint || !registerPrintsRequisite(impl, printBit)) return;
    printRequisiteLine(impl, requisiteLine(info, *tlv, value));
}

}  // namespace

// The tree is let go before it is encoded, so that neither a tree too long to encode nor a
// refused send leaves one behind that no later call could get rid of.
Bytes classic_interface::Impl::releaseStlvBytes() {
    const std::unique_ptr<Stlv> root = std::move(stlvUnderConstruction);
    stlvLevels.clear();
    return orvanta::tlv::toBytes(*root);
}

void classic_interface::Impl::FNSendTLV() {
    auto& printer = device->nativePrinter();
    processResult(printer->fsDocTLVWrite(TLVData.get()));
}

void classic_interface::Impl::FNSendTLVOperation() {
    auto& printer = device->nativePrinter();
    const Bytes& data = TLVData.get();
    processResult(printer->fsOperationTLVWrite(data));
    productCodeSent = isMarkedProductCode(data);
}

void classic_interface::Impl::FNSendTag() {
    const Bytes bytes = singleTagBytes(*this);
    processResult(device->nativePrinter()->fsDocTLVWrite(bytes));
}

void classic_interface::Impl::FNSendTagOperation() {
    const Bytes bytes = singleTagBytes(*this);
    processResult(device->nativePrinter()->fsOperationTLVWrite(bytes));
    if (TagNumber.get() == kProductCodeTag) productCodeSent = isMarkedProductCode(bytes);
}

// The first call makes the root; each later one nests a new level in the level TagID names,
// so setting TagID back before the next call adds a sibling. TagID then names the new level.
void classic_interface::Impl::FNBeginSTLVTag() {
    auto level = std::make_unique<Stlv>(static_cast<std::uint16_t>(TagNumber.get()));
    Stlv* const added = level.get();
    if (!stlvUnderConstruction) {
        stlvLevels.assign(1, added);
        stlvUnderConstruction = std::move(level);
    } else {
        Stlv& parent = levelOfTagId(*this);
        stlvLevels.reserve(stlvLevels.size() + 1);
        parent.add(std::move(level));
        stlvLevels.push_back(added);
    }
    TagID.set(static_cast<std::int32_t>(stlvLevels.size() - 1));
}

// A tag too long to be encoded is refused here, by the call that made it, instead of making
// the whole tree unsendable later.
void classic_interface::Impl::FNAddTag() {
    requireStlv(*this);
    Stlv& parent = levelOfTagId(*this);
    if (orvanta::checkedDigit(TagType.get(), TagType.name()) == kStlvTagType)
        throw orvanta::BadCommandResultException(kResultFailure, kStlvIsBuiltByLevels);
    auto tag = makeTagFromProperties(*this);
    orvanta::tlv::toBytes(*tag);
    parent.add(std::move(tag));
}

void classic_interface::Impl::FNSendSTLVTag() {
    requireStlv(*this);
    TLVData.set(releaseStlvBytes());
    FNSendTLV();
}

void classic_interface::Impl::FNSendSTLVTagOperation() {
    requireStlv(*this);
    TLVData.set(releaseStlvBytes());
    FNSendTLVOperation();
}

void classic_interface::Impl::FNSendCustomerEmail() {
    sendTextRequisite(*this, kCustomerContactTag, CustomerEmail.get(), kCustomerContactPrintBit);
}

void classic_interface::Impl::FNSendSenderEmail() {
    sendTextRequisite(*this, kSenderEmailTag, EmailAddress.get(), kSenderEmailPrintBit);
}

// Leaves a structured requisite under construction as it is.
void classic_interface::Impl::FNSendUserAttribute() {
    Stlv attribute(kUserAttributeTag);
    attribute.add(orvanta::tlv::StringTLV::fromUtf8(kUserAttributeNameTag, UserAttributeName.get()));
    attribute.add(orvanta::tlv::StringTLV::fromUtf8(kUserAttributeValueTag, UserAttributeValue.get()));
    TLVData.set(orvanta::tlv::toBytes(attribute));
    FNSendTLV();
}
