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
#include <string>

#include "device/protocol/answers/model_answers.hpp"

namespace orvanta {

class ByteStream;

// The register's factory password of operator 1; the classic model's `Password` defaults to it.
inline constexpr std::uint32_t kDefaultOperatorPassword = 1;
// The register's factory password of the system administrator. A facade starts with it until
// the device object hands over the password the application configured; the classic model's
// `SysAdminPassword` defaults to the same value.
inline constexpr std::uint32_t kDefaultSysAdminPassword = 30;

// Who the device object acts as: the password of that user goes with every password command.
enum UserKind : std::uint8_t {
    kServiceCentre = 0,
    kOperator = 1,
    kSysAdmin = 30,
};

// The model-parameter cache: what the register has said about itself so far.
class DeviceProperties {
public:
    // The parts of the cache, as bits of its state.
    static constexpr std::uint32_t kModelParameters = 1;

    DeviceProperties() = default;
    explicit DeviceProperties(const GetDeviceModelWideCommandFields& parameters)
        : state_(kModelParameters), parameters_(parameters) {}

    // True when every part named by `mask` has been read.
    bool hasState(std::uint32_t mask) const noexcept { return (state_ & mask) == mask; }

    // Model parameter 23: texts may take the whole remaining command length.
    bool hasPlatformFlag() const noexcept { return parameters_.hasParameter(23); }
    // Model parameter 36: the register answers the error-text command 0x6B.
    bool hasErrorDescriptionCommand() const noexcept { return parameters_.hasParameter(36); }
    // Model parameter 37: the graphics commands carry their flags and alignment bytes.
    bool hasAdvancedGraphicsFlags() const noexcept { return parameters_.hasParameter(37); }
    // Model parameter 76: bytes of an arbitrary graphics line.
    std::uint8_t getMaxDrawLineWidth() const noexcept { return parameters_.maxDrawLineWidth; }
    // Model parameter 75: the longest command the register accepts.
    std::uint16_t getMaxCmdLength() const noexcept { return parameters_.maxCommandLength; }

    const GetDeviceModelWideCommandFields& parameters() const noexcept { return parameters_; }

private:
    std::uint32_t state_ = 0;
    GetDeviceModelWideCommandFields parameters_;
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
