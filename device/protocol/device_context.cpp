/*
 * Derives register behaviour from the cached model parameters and routes the passwords of the
 * current user. The DeviceProperties part computes the model family, line widths and byte order
 * from fields already loaded. DeviceContext reaches that cache through the virtual
 * getDeviceProperties, which may fill it first, and uses it to align lines and limit texts. Its
 * password setters store a value and then call the virtual applyPassword.
 */
#include "device/protocol/device_context.hpp"

#include <algorithm>
#include <array>
#include <tuple>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "device/protocol/byte_stream.hpp"
#include "device/protocol/exceptions.hpp"
#include "texts/language.hpp"
#include "texts/message_formats.hpp"
#include "tools/log/logger.hpp"

namespace orvanta {

namespace {

// Model numbers of the two register families that are not told by flag 23. The first list
// names one model three times; the search does not care.
constexpr std::array<std::uint8_t, 23> kPlatformModels{16, 19, 20, 21, 27, 28, 29, 30, 32, 33, 34, 35,
                                                       36, 37, 38, 39, 40, 41, 42, 45, 45, 45, 46};
constexpr std::array<std::uint8_t, 49> kClassicModels{
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,  12,  14,  15,  17,  18,  22,  23,  24,  25,  26,  31,  43, 44,
    47, 50, 51, 52, 53, 54, 55, 56, 57, 150, 151, 200, 238, 239, 240, 243, 244, 248, 249, 250, 251, 252, 254, 255};

constexpr std::uint8_t kClassicKind = 0;
constexpr std::uint8_t kOtherKind = 2;
constexpr unsigned kSwapBytesFlag = 26;
constexpr std::uint8_t kDefaultEmbeddedTable = 24;

// Firmware dated before this day (day, month, year - 2000) has model parameter 26 inverted.
constexpr DeviceDate kSwapFixedFirmware{23, 3, 18};
// The workaround's own text, as the register maker's tools print it.
constexpr const char* kSwapWorkaroundText = "b26: ?????????????? ????? ??? ?????? ??????";
constexpr std::int32_t kFirmwareWorkaroundMessage = 15;

bool dayBefore(const DeviceDate& day, const DeviceDate& threshold) {
    // The tuples compare year, then month, then day, so 22.03.18 is before 23.03.18 but 01.04.18
    // is not. The threshold day itself does not count as before.
    return std::tie(day[2], day[1], day[0]) < std::tie(threshold[2], threshold[1], threshold[0]);
}

template <std::size_t N>
bool listed(const std::array<std::uint8_t, N>& list, std::uint8_t model) {
    return std::find(list.begin(), list.end(), model) != list.end();
}

}  // namespace

// Members start from their default initializers and are then overwritten by the assignment, which
// keeps the list of copied fields in one place.
DeviceProperties::DeviceProperties(const DeviceProperties& other) { *this = other; }

// Written by hand because the atomic state and the mutex cannot be copied. The mutex and the
// loading mark stay the target's own. A field added to the class must be added here too, or copies
// will silently miss it.
DeviceProperties& DeviceProperties::operator=(const DeviceProperties& other) {
    if (this == &other) return *this;
    state_.store(other.state_.load(std::memory_order_acquire), std::memory_order_release);
    fonts_ = other.fonts_;
    identity_ = other.identity_;
    firmwareDate_ = other.firmwareDate_;
    firmwareDay_ = other.firmwareDay_;
    name_ = other.name_;
    parameters_ = other.parameters_;
    uin_ = other.uin_;
    isUM_ = other.isUM_;
    return *this;
}

std::uint8_t DeviceProperties::getEmbeddedTableNmb() const noexcept {
    return parameters_.embeddedTableNumber == 0 ? kDefaultEmbeddedTable : parameters_.embeddedTableNumber;
}

std::uint32_t DeviceProperties::charsPerLine(const FontInfo& font) noexcept {
    // The division rounds down, so a partly fitting character is not counted: 380 dots at 12 per
    // character give 31. A zero width is caught first to avoid dividing by zero.
    return font.charWidth == 0 ? 0 : font.printWidth / font.charWidth;
}

std::uint8_t DeviceProperties::modelKindOf(std::uint8_t model, bool platformFlag) noexcept {
    // The flag outranks both lists: model 0 is kind 0 without it and kind 1 with it. A model in
    // neither list, such as 13, becomes kind 2.
    if (platformFlag || listed(kPlatformModels, model)) return kPlatformKind;
    return listed(kClassicModels, model) ? kClassicKind : kOtherKind;
}

std::uint8_t DeviceProperties::getModelKind() const noexcept { return modelKindOf(identity_.model, hasPlatformFlag()); }

bool DeviceProperties::isUMNumber(const std::string& uin) noexcept {
    constexpr std::array<const char*, 5> kPrefixes{"101", "001", "002", "801", "802"};
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // an empty number matches nothing.
    return std::any_of(kPrefixes.begin(), kPrefixes.end(),
                       [&](const char* prefix) { return uin.rfind(prefix, 0) == 0; });
}

bool DeviceProperties::swapBytesInPrinting() const {
    const bool flag = parameters_.hasParameter(kSwapBytesFlag);
    // The firmware date must have been read before this is asked, since the answer depends on it
    // for registers outside the platform kind.
    if (getModelKind() == kPlatformKind || !dayBefore(firmwareDay_, kSwapFixedFirmware)) return flag;
    ventrix::getLogger(fmt::format("DeviceProperties_{}", fmt::ptr(this)))
        ->info(formatMessage(kFirmwareWorkaroundMessage, currentLanguage(), kSwapWorkaroundText));
    return !flag;
}

std::string DeviceContext::getCurrentUserName() {
    // Any kind other than system administrator, the service centre included, gets the operator's
    // name.
    return getUserKind() == kSysAdmin ? getAdminName() : getOperatorName();
}

std::string DeviceContext::alignLine(const std::string& text, int alignment, std::uint8_t font) {
    const DeviceProperties& properties = getDeviceProperties();
    // Fonts count from 1 while the vector counts from 0; refusing 0 here keeps the index below
    // from wrapping around.
    if (font == 0 || font > properties.fontCount()) throw OutOfRangeException("unknown font");
    const std::uint32_t width = DeviceProperties::charsPerLine(properties.getFonts()[font - 1U]);
    // This applies to every alignment value, including those that return the text unpadded. For a
    // font without a character width only an empty text passes.
    if (text.size() > width) throw OutOfRangeException("please split string before align");
    switch (alignment) {
        case 1: return fmt::format("{:<{}}", text, width);
        // An odd number of blanks puts the extra one on the right: 3 characters on a line of 8 get
        // 2 before and 3 after.
        case 2: return fmt::format("{:^{}}", text, width);
        case 3: return fmt::format("{:>{}}", text, width);
        default: return text;
    }
}

DeviceContext::~DeviceContext() = default;

void DeviceContext::setUserKind(std::uint8_t kind) {
    // The exchange stores the new kind and returns the old one in a single atomic step, so setting
    // the same kind again applies nothing.
    if (userKind_.exchange(kind) != kind) applyPassword();
}

std::uint32_t DeviceContext::passwordOfKind(std::uint8_t kind) const noexcept {
    switch (kind) {
        case kServiceCentre: return getSCPassword();
        case kSysAdmin: return getSysAdminPassword();
        default: return getPassword();
    }
}

void DeviceContext::setPassword(std::uint32_t password) {
    // The store has to come first, because applyPassword works from the stored passwords and would
    // otherwise hand over the previous one.
    operatorPassword_.store(password);
    applyPassword();
}

void DeviceContext::setSysAdminPassword(std::uint32_t password) {
    sysAdminPassword_.store(password);
    applyPassword();
}

void DeviceContext::setSCPassword(std::uint32_t password) {
    scPassword_.store(password);
    applyPassword();
}

std::uint32_t DeviceContext::maxTextLength(const ByteStream& stream) {
    constexpr std::uint32_t kSmallRegisterLimit = 254;
    const std::uint32_t reported = getDeviceProperties().getMaxCmdLength();
    // A reported 0 or 255 becomes 254, while 256 and above are used as reported.
    const std::uint32_t limit = reported < 256 ? kSmallRegisterLimit : reported;
    // Comparing before subtracting keeps the unsigned result from wrapping: 300 bytes against a
    // limit of 254 give 0.
    return stream.size() < limit ? limit - stream.size() : 0;
}

}  // namespace orvanta
