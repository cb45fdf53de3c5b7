#pragma once
// The device object as the layers below the device services see it.
//
// A few commands shape their request after the register model: the width of a text field,
// whether the graphics commands carry their extra flags, the length of a graphics line. They
// read it through the device object that the printer protocol's context points at. The same
// object keeps the three passwords of the classic model and the current user kind, and
// decides which of them the command facade sends; the device services implement it, cache the
// model parameters behind it and send the commands that fill the caches.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "device/protocol/answers/model_answers.hpp"
#include "device/protocol/device_dates.hpp"

namespace orvanta {

class ByteStream;
class ZelmorFiscalPrinter;

// The register's factory password of operator 1; the classic model's `Password` defaults to it.
inline constexpr std::uint32_t kDefaultOperatorPassword = 1;
// The register's factory password of the system administrator. A facade starts with it until
// the device object hands over the password the application configured; the classic model's
// `SysAdminPassword` defaults to the same value.
inline constexpr std::uint32_t kDefaultSysAdminPassword = 30;
// The register's factory password of the tax inspector.
inline constexpr std::uint32_t kDefaultTaxInspectorPassword = 0;

// Who the device object acts as: the password of that user goes with every password command.
enum UserKind : std::uint8_t {
    kServiceCentre = 0,
    kOperator = 1,
    kSysAdmin = 30,
};

// One font of the register, as the font-parameters command 0x26 describes it.
struct FontInfo {
    std::uint16_t printWidth = 0;  // dots
    std::uint8_t charWidth = 0;    // dots
    std::uint8_t charHeight = 0;   // dots
};

// The model-parameter cache: what the register has said about itself so far. The device
// services fill it (`load`); everything else only reads it. Each part is marked read once it
// is complete, so a load that failed part way resumes at the first missing part.
class DeviceProperties {
public:
    // The parts of the cache, as bits of its state.
    static constexpr std::uint32_t kModelParameters = 1;
    static constexpr std::uint32_t kModelIdentity = 2;
    static constexpr std::uint32_t kFirmwareDate = 4;
    static constexpr std::uint32_t kFonts = 8;
    static constexpr std::uint32_t kComplete = kModelParameters | kModelIdentity | kFirmwareDate | kFonts;

    DeviceProperties() = default;
    // A cache that holds the model parameters only, as a test or a caller read them itself.
    explicit DeviceProperties(const GetDeviceModelWideCommandFields& parameters)
        : state_(kModelParameters), parameters_(parameters) {}
    DeviceProperties(const DeviceProperties& other);
    DeviceProperties& operator=(const DeviceProperties& other);

    // Reads the missing parts from the register behind `device` under the protocol lock, as
    // its system administrator, then the cache's own lock (always in that order, so a thread
    // that prints while another loads never deadlocks). Defined by the device services.
    // Fails with the register's code when it refuses a part with anything but 55 (not
    // supported), which the built-in answer of that command stands in for.
    void load(ZelmorFiscalPrinter& device);

    // True when every part named by `mask` has been read. Takes no lock: a command
    // serializer asks while another thread may be loading.
    bool hasState(std::uint32_t mask) const noexcept { return (state_.load(std::memory_order_acquire) & mask) == mask; }
    bool isComplete() const noexcept { return hasState(kComplete); }

    // Model parameter 23: the platform protocol; texts may take the whole remaining command.
    bool hasPlatformFlag() const noexcept { return parameters_.hasParameter(23); }
    // Model parameter 36: the register answers the error-text command 0x6B.
    bool hasErrorDescriptionCommand() const noexcept { return parameters_.hasParameter(36); }
    // Model parameter 37: the graphics commands carry their flags and alignment bytes.
    bool hasAdvancedGraphicsFlags() const noexcept { return parameters_.hasParameter(37); }
    bool hasScaledGraphics512() const noexcept { return parameters_.hasParameter(42); }
    bool hasFsSupport() const noexcept { return parameters_.hasParameter(43); }
    bool hasEoDSupport() const noexcept { return parameters_.hasParameter(44); }
    // Model parameters 0 to 63, one bit each.
    std::uint64_t getFlags() const noexcept { return parameters_.flags; }
    // Model parameter 26, corrected for the firmware that had it backwards: registers other
    // than kind 1 with firmware dated before 23.03.2018 swap when the flag says they do not.
    bool swapBytesInPrinting() const;

    std::uint8_t getFont1Width() const noexcept { return parameters_.font1PrintWidth; }
    std::uint8_t getFont2Width() const noexcept { return parameters_.font2PrintWidth; }
    std::uint8_t getFirstDrawLine() const noexcept { return parameters_.firstDrawLineNumber; }
    std::uint8_t getInnDigitCount() const noexcept { return parameters_.innDigits; }
    std::uint8_t getRnmDigitCount() const noexcept { return parameters_.rnmDigits; }
    std::uint8_t getLongRnmDigitCount() const noexcept { return parameters_.longRnmDigits; }
    std::uint8_t getLongSerialDigitCount() const noexcept { return parameters_.longSerialNumberDigits; }
    std::uint32_t getDefaultTaxPassword() const noexcept { return parameters_.defaultTaxPassword; }
    std::uint32_t getDefaultAdminPassword() const noexcept { return parameters_.defaultAdminPassword; }
    std::uint8_t getBluetoothTableNumber() const noexcept { return parameters_.bluetoothTableNumber; }
    std::uint8_t getTaxFieldNumber() const noexcept { return parameters_.taxChargeFieldNumber; }
    // Model parameter 75: the longest command the register accepts.
    std::uint16_t getMaxCmdLength() const noexcept { return parameters_.maxCommandLength; }
    // Model parameter 76: bytes of an arbitrary graphics line.
    std::uint8_t getMaxDrawLineWidth() const noexcept { return parameters_.maxDrawLineWidth; }
    std::uint8_t getMaxDrawLineWidth512() const noexcept { return parameters_.buffer512LineWidth; }
    std::uint16_t getMaxDrawLineCount512() const noexcept { return parameters_.buffer512LineCount; }
    std::uint8_t getFsTableNmb() const noexcept { return parameters_.fsTableNumber; }
    std::uint8_t getOfdTableNmb() const noexcept { return parameters_.ofdTableNumber; }
    // Registers that do not say keep their embedded settings in table 24.
    std::uint8_t getEmbeddedTableNmb() const noexcept;
    std::uint8_t getFFDVersionTableNumber() const noexcept { return parameters_.ffdVersionTableNumber; }
    std::uint8_t getFFDVersionFieldNumber() const noexcept { return parameters_.ffdVersionFieldNumber; }

    const std::vector<FontInfo>& getFonts() const noexcept { return fonts_; }
    std::size_t fontCount() const noexcept { return fonts_.size(); }
    // Characters of that font on one line; 0 for a font without a character width.
    static std::uint32_t charsPerLine(const FontInfo& font) noexcept;

    // The family the operations branch on: 1 (platform registers), 0 or 2, from flag 23 and
    // the model number.
    std::uint8_t getModelKind() const noexcept;
    static constexpr std::uint8_t kPlatformKind = 1;
    static std::uint8_t modelKindOf(std::uint8_t model, bool platformFlag) noexcept;

    std::uint8_t getDeviceType() const noexcept { return identity_.majorType; }
    std::uint8_t getDeviceSubtype() const noexcept { return identity_.minorType; }
    std::uint8_t getProtocolVersion() const noexcept { return identity_.majorProtocolVersion; }
    std::uint8_t getProtocolSubversion() const noexcept { return identity_.minorProtocolVersion; }
    std::uint8_t getModel() const noexcept { return identity_.model; }
    std::uint8_t getLanguage() const noexcept { return identity_.codePage; }
    // The model name in UTF-8.
    const std::string& getName() const noexcept { return name_; }
    // The firmware date at the time of day of the load, as seconds since 1970.
    std::int64_t getFirmwareDate() const noexcept { return firmwareDate_; }
    // The register's identification number from its tables; empty when it was not read.
    const std::string& getUIN() const noexcept { return uin_; }
    bool isUM() const noexcept { return isUM_; }
    // UIN prefixes of the registers that carry marking-code support.
    static bool isUMNumber(const std::string& uin) noexcept;

    const GetDeviceModelWideCommandFields& parameters() const noexcept { return parameters_; }

private:
    void markRead(std::uint32_t part) noexcept { state_.fetch_or(part, std::memory_order_release); }

    std::atomic<std::uint32_t> state_{0};
    std::recursive_mutex mutex_;
    // Set while this cache is being loaded: a command serializer asking for the cache during
    // the load (on the loading thread, which already holds the lock) gets what is read so far
    // instead of starting the load again.
    bool loading_ = false;
    std::vector<FontInfo> fonts_;
    GetDeviceModelCommandFields identity_;
    std::int64_t firmwareDate_ = 0;
    DeviceDate firmwareDay_{};  // day, month, year - 2000: the bug threshold is a calendar date
    std::string name_;
    GetDeviceModelWideCommandFields parameters_;
    std::string uin_;
    bool isUM_ = false;
};

// Passwords, user kind and the reconnect setting are atomics: the caller's thread sets them
// while the OFD sender's worker may read them.
class DeviceContext {
public:
    virtual ~DeviceContext();
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    // The model-parameter cache, filled first when it is not complete.
    virtual DeviceProperties& getDeviceProperties() = 0;
    // The register's text for a result code, in UTF-8; never fails.
    virtual std::string getErrorDescription(std::int32_t code) = 0;
    // Decides the user kind from the passwords and hands that user's password to the facade.
    virtual void applyPassword() = 0;

    // Settings kept in the register's tables, read and written as its system administrator.
    // A refusal fails with the register's code, a value that does not fit its field with -9.
    virtual std::uint64_t readTable8Value() = 0;
    virtual std::string getOperatorName() = 0;
    virtual void setOperatorName(const std::string& name) = 0;
    virtual std::string getAdminName() = 0;
    virtual void setAdminName(const std::string& name) = 0;
    // The name of the current user: the system administrator's or the operator's.
    virtual std::string getCurrentUserName();
    virtual std::string getPaymentName(std::uint32_t number) = 0;
    virtual void setPaymentName(std::uint8_t number, const std::string& name) = 0;
    virtual std::string getTaxName(std::uint8_t number) = 0;
    virtual void setTaxName(std::uint8_t number, const std::string& name) = 0;
    virtual std::uint64_t getTaxRate(std::uint8_t number) = 0;
    virtual void setTaxRate(std::uint8_t number, std::uint16_t rate) = 0;
    // After the register refused a command with `resultCode` (2: the fiscal storage is in the
    // wrong state, 22: the shift is older than 24 hours): opens a shift when that is the cause
    // and waits until it is printed. True when the command may be sent again; never fails.
    virtual bool openSessionAndWait(std::uint32_t resultCode) = 0;

    // `text` padded with blanks to the line width of device font `font` (numbered from 1):
    // alignment 1 left, 2 centred, 3 right, any other the text as it is. An unknown font fails
    // with -9 "unknown font", a text wider than the line with -9 "please split string before
    // align".
    std::string alignLine(const std::string& text, int alignment, std::uint8_t font);

    std::uint8_t getUserKind() const noexcept { return userKind_.load(); }
    // A new kind is stored and applied; a kind other than operator or system administrator
    // does not survive the application, which decides the kind from the passwords.
    void setUserKind(std::uint8_t kind);
    // The password of the current user kind.
    std::uint32_t getCurrentPassword() const noexcept { return passwordOfKind(getUserKind()); }
    // The password of `kind`; a kind without one of its own is the operator.
    std::uint32_t passwordOfKind(std::uint8_t kind) const noexcept;

    std::uint32_t getPassword() const noexcept { return operatorPassword_.load(); }
    std::uint32_t getSysAdminPassword() const noexcept { return sysAdminPassword_.load(); }
    std::uint32_t getSCPassword() const noexcept { return scPassword_.load(); }
    // Each stores its password and applies the passwords, also when the value is unchanged.
    void setPassword(std::uint32_t password);
    void setSysAdminPassword(std::uint32_t password);
    void setSCPassword(std::uint32_t password);

    // Reconnect before a command when the link is down.
    bool getReconnectPort() const noexcept { return reconnectPort_.load(); }
    void setReconnectPort(bool on) noexcept { reconnectPort_.store(on); }

    // Room left for a text in the command being written to `stream`: the longest command
    // the register accepts (254 when the register reports less than 256) less the bytes
    // already written. Never fails; 0 when the stream already holds that much.
    std::uint32_t maxTextLength(const ByteStream& stream);

protected:
    // As a fresh register is met: the system administrator, the factory passwords, no
    // reconnecting.
    DeviceContext() = default;

private:
    std::atomic<std::uint8_t> userKind_{kSysAdmin};
    std::atomic<bool> reconnectPort_{false};
    std::atomic<std::uint32_t> operatorPassword_{kDefaultOperatorPassword};
    std::atomic<std::uint32_t> sysAdminPassword_{kDefaultSysAdminPassword};
    std::atomic<std::uint32_t> scPassword_{0};
};

}  // namespace orvanta
