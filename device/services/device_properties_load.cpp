// Reading the model-parameter cache from the register: the model parameters (0xF7), the
// model identity (0xFC), the firmware date (0x11), the fonts (0x26) and the UIN from the
// tables. A register that does not know one of the commands (55) gets that command's
// built-in answer in its place.
#include <spdlog/spdlog.h>

#include "device/protocol/answers/command_fields.hpp"
#include "device/protocol/exceptions.hpp"
#include "device/services/zelmor_fiscal_printer.hpp"
#include "tools/codepage/code_pages.hpp"
#include "tools/log/logger.hpp"

namespace orvanta {

namespace {

constexpr std::uint8_t kUinTable = 23;
constexpr std::uint16_t kUinRow = 1;
constexpr std::uint8_t kUinField = 11;

// Fields not set here, such as the long digit counts, keep the defaults of the answer type.
GetDeviceModelWideCommandFields builtInModelParameters() {
    GetDeviceModelWideCommandFields m;
    m.result = 0;
    // The high and low 32-bit halves join to 0x00006C200740A05A. The high half is widened first,
    // because shifting a 32-bit value by 32 is undefined.
    m.flags = (std::uint64_t{0x00006C20} << 32) | 0x0740A05A;
    m.font1PrintWidth = 12;
    m.font2PrintWidth = 24;
    m.firstDrawLineNumber = 1;
    m.innDigits = 12;
    m.rnmDigits = 16;
    m.defaultTaxPassword = kDefaultTaxInspectorPassword;
    m.defaultAdminPassword = kDefaultSysAdminPassword;
    m.taxChargeFieldNumber = 6;
    m.maxCommandLength = 255;
    m.maxDrawLineWidth = 64;
    m.buffer512LineWidth = 64;
    m.buffer512LineCount = 950;
    m.fsTableNumber = 18;
    m.ofdTableNumber = 19;
    return m;
}

// The description goes through the same code page conversion as a real answer; being plain ASCII,
// it comes out unchanged.
GetDeviceModelCommandFields builtInIdentity() {
    GetDeviceModelCommandFields id;
    id.result = 0;
    id.majorProtocolVersion = 1;
    id.minorProtocolVersion = 14;
    id.description = "unknown";
    return id;
}

// On a 504-dot line, font 1 fits 504 / 12 = 42 characters and the other fits 504 / 22 = 22. The
// count of 2 matters when font 1 itself is answered from here: load() then goes on to ask for font
// 2.
ReadFontParametrsCommand::Fields builtInFont(std::uint8_t font) {
    ReadFontParametrsCommand::Fields f;
    f.result = 0;
    f.printWidth = 504;
    f.charWidth = font == 1 ? 12 : 22;
    f.charHeight = font == 1 ? 16 : 22;
    f.fontCount = 2;
    return f;
}

// The answer, the built-in one when the register does not know the command, or the failure.
template <class Answer, class BuiltIn>
Answer taken(Answer answer, BuiltIn builtIn) {
    // Tested before throwIfFailed, so that an unknown command counts as an answer and not as a
    // failure. The built-in value is made only when it is needed.
    if (answer.result == kResultCommandNotSupported) return builtIn();
    throwIfFailed(answer);
    return answer;
}

FontInfo fontOf(const ReadFontParametrsCommandFields& answer) {
    return {answer.printWidth, answer.charWidth, answer.charHeight};
}

}  // namespace

// Fills the cache group by group, and marks a group only after its values are stored. When a read
// throws, the groups already marked stay, and the next call goes on with the first one still
// unread.
void DeviceProperties::load(ZelmorFiscalPrinter& device) {
    // A quick exit without any lock. The test is repeated under the mutex, because another thread
    // may have finished the loading while this one waited.
    if (isComplete()) return;
    // The protocol lock before the cache's own: a thread sending a command whose serializer
    // asks for this cache already holds the protocol lock.
    PasswordGuard guard(*device.nativePrinter(), device.getSysAdminPassword());
    const std::lock_guard lock(mutex_);
    if (isComplete() || loading_) return;
    loading_ = true;
    // Clears the flag on every way out, exceptions included; otherwise one failed read would make
    // all later calls return early. It is declared after the lock, so it is destroyed first and
    // the flag changes while the mutex is still held. A flag found set above therefore means a
    // nested call from the thread that is already loading.
    struct LoadingEnds {
        bool& loading;
        ~LoadingEnds() { loading = false; }
    } loadingEnds{loading_};

    const auto logger = ventrix::getLogger(fmt::format("DeviceProperties_{}", fmt::ptr(this)));
    logger->flush_on(spdlog::level::debug);

    if (!hasState(kModelParameters)) {
        parameters_ = taken(device.nativePrinter()->getDeviceModelWide(), builtInModelParameters);
        markRead(kModelParameters);
    }
    if (!hasState(kModelIdentity)) {
        identity_ = taken(device.nativePrinter()->getDeviceModel(), builtInIdentity);
        // The name is kept in UTF-8, while identity_ keeps the bytes as the register sent them.
        name_ = ventrix::cp1251ToUtf8(identity_.description);
        markRead(kModelIdentity);
    }
    if (!hasState(kFirmwareDate)) {
        // Of the whole status answer only the date is used, kept both as received and converted to
        // a time.
        const auto status = taken(device.nativePrinter()->readLongStatus(), [] {
            ReadLongStatusCommandFields s;
            s.result = 0;
            s.softDate = {1, 1, 20};
            return s;
        });
        firmwareDay_ = status.softDate;
        firmwareDate_ = deviceDateToTime(status.softDate);
        markRead(kFirmwareDate);
    }
    if (!hasState(kFonts)) {
        // Collected in a local list and moved into fonts_ when complete, so a failure halfway
        // leaves no partial list and the next call starts again from font 1.
        std::vector<FontInfo> fonts;
        const auto first = taken(device.nativePrinter()->readFontParametrs(1), [] { return builtInFont(1); });
        fonts.push_back(fontOf(first));
        // Font n lands at index n - 1. The counter is wider than 8 bits on purpose of the end
        // test: with a count of 255, an 8-bit counter would wrap to 0 and never pass it.
        for (unsigned font = 2; font <= first.fontCount; ++font) {
            const auto font8 = static_cast<std::uint8_t>(font);
            fonts.push_back(fontOf(taken(device.nativePrinter()->readFontParametrs(font8), [font8] { return builtInFont(font8); })));
        }
        fonts_ = std::move(fonts);
        // A zero print width in the model parameters is filled from the font's character width, so
        // the parameters must be read before the fonts. Index 0 exists because font 1 is always
        // added; font 2 may be absent.
        if (parameters_.font1PrintWidth == 0) parameters_.font1PrintWidth = fonts_[0].charWidth;
        if (parameters_.font2PrintWidth == 0 && fonts_.size() >= 2) parameters_.font2PrintWidth = fonts_[1].charWidth;
        markRead(kFonts);
    }

    logger->debug("device properties cached");
    logger->debug("name: {}", name_);
    logger->debug("flags: {}", parameters_.flags);
    logger->debug("font1Width: {}", parameters_.font1PrintWidth);
    logger->debug("font2Width: {}", parameters_.font2PrintWidth);
    logger->debug("firstDrawLine: {}", parameters_.firstDrawLineNumber);
    logger->debug("innDigitCount: {}", parameters_.innDigits);
    logger->debug("rnmDigitCount: {}", parameters_.rnmDigits);
    logger->debug("longRnmDigitCount: {}", parameters_.longRnmDigits);
    logger->debug("longSerialDigitCount: {}", parameters_.longSerialNumberDigits);
    logger->debug("bluetoothTableNumber: {}", parameters_.bluetoothTableNumber);
    logger->debug("taxFieldNumber: {}", parameters_.taxChargeFieldNumber);
    logger->debug("maxCmdLength: {}", parameters_.maxCommandLength);
    logger->debug("maxDrawLineWidth: {}", parameters_.maxDrawLineWidth);
    logger->debug("maxDrawLineWidth512: {}", parameters_.buffer512LineWidth);
    logger->debug("maxDrawLineCount512: {}", parameters_.buffer512LineCount);
    logger->debug("FsTableNmb: {}", parameters_.fsTableNumber);
    logger->debug("OfdTableNmb: {}", parameters_.ofdTableNumber);
    logger->debug("embeddedTableNmb: {}", parameters_.embeddedTableNumber);
    logger->debug("FFDVersionTableNumber: {}", parameters_.ffdVersionTableNumber);
    logger->debug("FFDVersionFieldNumber: {}", parameters_.ffdVersionFieldNumber);
    logger->debug("fonts: {}", fonts_.size());

    // With the platform flag set, no table is read. Otherwise the UIN decides, unless the model is
    // of the platform kind. A failed read is only logged and leaves isUM_ false: the cache still
    // becomes complete, and load() does not ask for the UIN again.
    if (hasPlatformFlag()) {
        isUM_ = false;
    } else if (getModelKind() != DeviceProperties::kPlatformKind) {
        try {
            uin_ = device.tables()->readString(kUinTable, kUinRow, kUinField, kSysAdmin);
            logger->info("UIN: {}", uin_);
            isUM_ = isUMNumber(uin_);
        } catch (const Exception& e) {
            logger->error("unable to get UIN: {}", e.what());
            isUM_ = false;
        } catch (...) {
            logger->error("unable to get UIN: unknown error");
            isUM_ = false;
        }
    }
    logger->debug("isUM: {}", isUM_);
    // Marked last, since from here on the unlocked test at the top lets callers use the cache
    // without waiting.
    markRead(kComplete);
}

}  // namespace orvanta
