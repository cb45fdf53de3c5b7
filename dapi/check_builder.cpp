/*
 * Turns a receipt into the ordered command list of a document. buildCheck reads the JSON first,
 * then buildCheckCommands appends the opening, the requisites, the positions with their marks and
 * the closing, which is the order they are to be sent in. On the way the helpers convert each
 * value to its wire form and throw on one that does not fit, naming it in the error. Commands go
 * into the document as they are built, so a throw partway leaves the earlier ones in its list.
 */
#include "dapi/check_builder.hpp"

#include <array>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/archive/iterators/binary_from_base64.hpp>
#include <boost/archive/iterators/transform_width.hpp>
#include <fmt/format.h>

#include "dapi/close_check.hpp"
#include "dapi/document.hpp"
#include "device/protocol/commands/fs_commands.hpp"
#include "device/protocol/commands/receipt_commands.hpp"
#include "device/protocol/range_checks.hpp"
#include "device/services/tlv/tlv_values.hpp"
#include "tools/codepage/code_pages.hpp"

namespace orvanta::dapi {

namespace {

// The opening and the positions number the operations differently, hence two codes: "out" opens
// with 1 but its positions carry 3. Rows are picked by the enum's value, so their order must
// follow check_document_operation_type.
struct operation_codes {
    std::uint8_t checkType;  // of the opening
    std::uint8_t itemType;   // of every position
};

// By check_document_operation_type.
constexpr std::array<operation_codes, 4> kOperationCodes{{{0, 1}, {2, 2}, {1, 3}, {3, 4}}};

// The position's tax byte by "vat_type" 1 to 6.
constexpr std::array<std::uint8_t, 6> kTaxBytes{1, 2, 5, 6, 3, 0};

constexpr std::uint64_t kNotGiven = (1ULL << 40) - 1;  // five 0xFF: the register computes it
// In millionths this is 999999999999, which still fits 40 bits.
constexpr double kMaxQuantity = 999999.999999;
constexpr std::uint8_t kDepartment = 1;
// No rounding off the receipt's total, as the classic RoundingSumm default.
constexpr std::uint8_t kRounding = 0;
constexpr std::size_t kInnLength = 12;
constexpr std::size_t kMaxMarkingCode = 255;
// What one command may hold in all (a packet's length field), less its code and password.
constexpr std::size_t kMaxTlvWrite = 0xFFFF - 2 - 4;

// Beyond this no double has a fraction and llround has no result.
constexpr double kLargestRounded = 9.0e18;

// The comparison is negated so that NaN, which compares false with everything, is refused along
// with infinities and huge values. Halves round away from zero.
std::int64_t rounded(double value, std::string_view name) {
    if (!(std::fabs(value) < kLargestRounded)) throwInvalidProperty(name);
    return std::llround(value);
}

// Rubles to kopecks in a 5-byte field.
std::uint64_t amount(double rubles, std::string_view name) {
    // Rounding, not truncation, matters here: 0.29 * 100.0 is slightly below 29 in binary and a
    // plain cast would give 28 kopecks.
    return static_cast<std::uint64_t>(checkedFortyBits(rounded(rubles * 100.0, name), name));
}

// Checked before the cast, which would otherwise turn 256 into 0 without notice.
std::uint8_t byteOf(std::int64_t value, std::string_view name) {
    if (value < 0 || value > 0xFF) throwInvalidProperty(name);
    return static_cast<std::uint8_t>(value);
}

// "vat_type" counts from 1 and the table from 0: 3 reads entry 2 and gives 5, while 6 gives 0, a
// valid tax byte and not a sign of failure.
std::uint8_t taxByte(std::int64_t vatType) {
    if (vatType < 1 || vatType > static_cast<std::int64_t>(kTaxBytes.size())) {
        throw std::runtime_error("invalid vat_type");
    }
    return kTaxBytes[static_cast<std::size_t>(vatType - 1)];
}

std::uint64_t quantity(const check_item& item) {
    // The register would take one whole unit at the full price for any fraction.
    if (item.hasFraction) throwInvalidProperty("item.fraction");
    // Sent in millionths of a unit: 1.5 becomes 1500000. The range is checked before scaling, and
    // its lower bound of 0 is what makes the cast to unsigned sound.
    return static_cast<std::uint64_t>(
        rounded(checkedDouble(item.quantity, 0, kMaxQuantity, "item.quantity") * 1000000.0, "item.quantity"));
}

// Position names go out in CP1251, unlike the requisites; a name that does not convert fails the
// document.
std::string itemName(const std::string& name) {
    bool ok = false;
    std::string converted = ventrix::utf8ToCp1251(name, &ok);
    if (!ok) throwInvalidProperty("item.name");
    return converted;
}

// Standard base64, "=" read as a zero sextet; one byte dropped per "=" that ends the text.
std::vector<std::uint8_t> markingCode(const std::string& text) {
    using namespace boost::archive::iterators;
    using Decoded = transform_width<binary_from_base64<std::string::const_iterator>, 8, 6>;
    std::vector<std::uint8_t> bytes;
    // The loop has no end iterator, so this count of whole bytes is what keeps the decoder inside
    // the text.
    const std::size_t whole = text.size() * 6 / 8;
    Decoded decoded(text.begin());
    for (std::size_t i = 0; i < whole; ++i, ++decoded) bytes.push_back(static_cast<std::uint8_t>(*decoded));
    // "AQI=" decodes to 3 bytes, has padding 1 and keeps 2. For a text of nothing but "=",
    // find_last_not_of gives npos, which plus 1 wraps to 0: the whole text counts as padding, no
    // byte remains and the code is refused.
    const std::size_t padding = text.size() - std::min(text.size(), text.find_last_not_of('=') + 1);
    bytes.resize(bytes.size() - std::min(padding, bytes.size()));
    if (bytes.empty() || bytes.size() > kMaxMarkingCode) throwInvalidProperty("item.item_code");
    return bytes;
}

// A receipt requisite, its text in CP866.
struct requisite {
    std::uint16_t tag;
    // The JSON name; it labels the command and appears in the error for a record that is too long.
    std::string_view member;
    // A pointer to member, so that one loop in buildCheckCommands can fetch every requisite by
    // table.
    const std::optional<std::string> check_document::*text;
};
// The commands are appended in this order, whatever the order of the members in the JSON.
constexpr std::array<requisite, 5> kRequisites{{
    {1021, "cashier", &check_document::cashier},
    {1203, "cashier_inn", &check_document::cashier_inn},
    {1009, "calculation_address", &check_document::calculation_address},
    {1187, "calculation_place", &check_document::calculation_place},
    {1008, "contact", &check_document::contact},
}};

std::vector<std::uint8_t> requisiteRecord(const requisite& r, const std::string& utf8) {
    std::string value = tlv::requisiteText(utf8);
    // Padded after conversion, so the length counts bytes: a 10-digit value gets two trailing
    // spaces. A longer value is not cut.
    if (r.tag == 1203 && value.size() < kInnLength) value.resize(kInnLength, ' ');
    auto bytes = tlv::toBytes(tlv::StringTLV(r.tag, std::move(value)));
    if (bytes.size() > kMaxTlvWrite) throwInvalidProperty(r.member);
    return bytes;
}

// Appends the command carrying `member` of the document.
template <class Command, class... Args>
void append(document& doc, std::string member, Args&&... args) {
    doc.commands.push_back(std::make_unique<Command>(doc.password(), std::forward<Args>(args)...));
    doc.commands.back()->setMember(std::move(member));
}

// Each mark command directly follows its position, and its label extends the position's, as in
// "items[0].item_code.codes[1]".
void appendItem(document& doc, const check_item& item, std::size_t index, std::uint8_t operationType) {
    OperateV2Command::Item position;
    position.operationType = operationType;
    position.taxRate = taxByte(item.vat_type);
    position.quantity = quantity(item);
    position.text = itemName(item.name);
    // A missing sum and a sum of 0 are different things here: the first goes out as kNotGiven, the
    // second as a real zero.
    position.taxValue = item.vat_total ? amount(*item.vat_total, "(*item.vat_total)") : kNotGiven;
    position.sum = item.total ? amount(*item.total, "(*item.total)") : kNotGiven;
    position.price = amount(item.price, "item.price");
    position.department = kDepartment;
    position.paymentMethod = byteOf(item.payment_method_type, "item.payment_method_type");
    position.paymentItem = byteOf(item.payment_attribute_type, "item.payment_attribute_type");
    const std::string member = fmt::format("items[{}]", index);
    append<doc_command<OperateV2Command>>(doc, member, std::move(position));
    if (!item.codes) return;
    for (std::size_t i = 0; i < item.codes->size(); ++i) {
        append<doc_command<AssignMarkCommand>>(doc, fmt::format("{}.item_code.codes[{}]", member, i),
                                               markingCode((*item.codes)[i]), false);
    }
}

// Unlike a position's sums, a missing receipt total is sent as 0 and not as kNotGiven.
std::uint64_t receiptAmount(const std::optional<double>& rubles, std::string_view name) {
    return rubles ? amount(*rubles, name) : 0;
}

}  // namespace

std::int32_t buildCheckCommands(document& doc, const check_document& check) {
    const auto codes = kOperationCodes[static_cast<std::size_t>(check.operation_type)];
    append<doc_command<OpenCheckCommand>>(doc, "operation_type", codes.checkType);
    for (const auto& r : kRequisites) {
        if (const auto& text = check.*r.text) {
            append<doc_command<FsDocTLVWriteCommand>>(doc, std::string(r.member), requisiteRecord(r, *text));
        }
    }
    for (std::size_t i = 0; i < check.items.size(); ++i) appendItem(doc, check.items[i], i, codes.itemType);

    std::array<std::uint64_t, 6> taxes{};
    // Counting down decides only which error wins: with bad sums for vat2 and vat6, the error
    // names vat6. The payments below are likewise checked from the highest slot down.
    for (std::size_t rate = taxes.size(); rate-- > 0;) {
        taxes[rate] = receiptAmount(check.vat_sums[rate], "*doc.vat" + std::to_string(rate + 1) + "_sum");
    }
    // Slots without a JSON member, 2 to 12, stay 0.
    std::array<std::uint64_t, 16> payments{};
    payments[15] = receiptAmount(check.total_counter_grant, "*doc.total_counter_grant");
    payments[14] = receiptAmount(check.total_postpay, "*doc.total_postpay");
    payments[13] = receiptAmount(check.total_prepay, "*doc.total_prepay");
    payments[1] = receiptAmount(check.total_cashless, "*doc.total_cashless");
    payments[0] = receiptAmount(check.total_cash, "*doc.total_cash");
    const std::uint8_t taxSystem = byteOf(check.tax_system_type, "*doc.tax_system_type");
    // Has to be fs_close_check and not the plain doc_command, since its override of
    // fillCheckResult fills the check result from the answer.
    append<fs_close_check>(doc, "", payments, kRounding, taxes, taxSystem, std::string{});
    return 0;
}

std::int32_t buildCheck(document& doc) { return buildCheckCommands(doc, readCheckDocument(doc.input)); }

}  // namespace orvanta::dapi
