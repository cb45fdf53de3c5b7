#pragma once
// The implementation object of the classic interface: one record per property of the
// catalogue, the notificator that turns their writes into the application's callbacks, the
// touched set that decides, while tracking is on, whether a read gives the stored value, the
// instance's logger and the device object every command goes through.
//
// Every operation runs inside `runOperation`, which turns whatever the body throws into
// ResultCode and ResultCodeDescription and lets nothing out.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "catalogue/settings.hpp"
#include "classic/classic_interface.h"
#include "classic/impl/property.hpp"
#include "device/protocol/base_response.hpp"
#include "device/protocol/device_dates.hpp"
#include "device/protocol/exceptions.hpp"
#include "device/services/archive/archive_document.hpp"
#include "device/services/tlv/tlv_values.hpp"
#include "device/services/zelmor_fiscal_printer.hpp"

namespace spdlog {
class logger;
}

class classic_interface::Impl {
public:
    using PropertyCallback = std::function<void(const std::string& name)>;

    // Logs on "ci_<id>".
    Impl(const std::string& id, classic_interface* owner = nullptr);
    // Logs on "ci_" and this object's address ("0x" and lower-case hex), so that two unnamed
    // interfaces log under different names.
    explicit Impl(classic_interface* owner = nullptr);
    ~Impl();
    // Every record points at this object's notificator.
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // An empty function removes the callback. Replacing or removing a callback from inside a
    // callback is safe: the running call finishes on the function it started with.
    void setPropertyChangedCallback(PropertyCallback callback);
    void setPropertyTouchedCallback(PropertyCallback callback);

    // The trace hook of an operation run without one.
    struct NoTrace {
        NoTrace(Impl&, const char*) noexcept {}
    };

    // The calling contract of every operation, written once. `Trace` is built (Impl&, name)
    // right after the call started and destroyed when the body has ended, before the call
    // ends: the exported class opens and closes its trace scope there. Returns the result
    // code; nothing the body, a callback or the trace hook throws leaves it.
    template <class Trace = NoTrace, class Body>
    int runOperation(const char* name, Body&& body) noexcept;

    // The start and end of one call. The end empties the touched set while tracking is on, so
    // every property reads as its default until it is written again.
    void beginMethodCall();
    void endMethodCall() noexcept;

    // Result 0 writes 0 to ResultCode; anything else fails with that code, after the register
    // was asked for its own error text (register codes only, while that is switched on).
    void processResult(const orvanta::BaseResponse& answer);
    // processResult, then the answer's operator number into OperatorNumber.
    void updateOperatorNumber(const orvanta::BaseOperatorNumberResponse& answer);
    // Connected from the link, after the device object's reconnect rule.
    void refreshConnected();

    // The connection (connection.cpp). The URI rebuilt from the connection properties, and
    // the properties read back from the URI; the address part of a rebuilt URI.
    void updateConnectionURI();
    void updateConnectionURIRelatedProperties();
    std::string connectionAddress() const;
    // The position of a line speed in BaudRate's table; -1 for a speed it lacks.
    static std::int32_t baudRateIndex(std::uint32_t bitsPerSecond);
    // Fails with -9 for a URI that leaves out BaudRate or TCPPort because the property is out
    // of range.
    void refuseUnusableConnectionProperties(const std::string& uri) const;
    // Connect's steps once the link is up: metrics, status, the OFD sender, the error-text
    // switch.
    void afterConnect();
    // DataBlock and its hexadecimal twin, written by the operations that read a block.
    void setDataBlock(const std::string& text);

    int handleBadCommandResult(const orvanta::BadCommandResultException& failure, const char* name);
    int handleStdException(const std::exception& failure, const char* name);
    int handleUnknownException(const char* name);

    // The operation bodies (ClearResult has nothing to do: the envelope writes the result of
    // success).
#include "catalogue/impl_operations.inc"

    // Steps the receipt, print and fiscal-storage operations share.
    //
    // Opens the register's day before a receipt operation when AutoOpenSession is on and the
    // day is closed (mode 4), then waits until the opening is printed. A register that does
    // not know the opening command (55) is let through; any other failure ends the caller.
    void autoOpenSession();
    // The print-destination byte of the print commands, from the six destination flags.
    std::uint8_t printFlags() const;
    // Graphics: whether the bits of each graphics line byte are reversed before it is sent,
    // by SwapBytesMode (-9 for a mode outside 0 to 3).
    bool needSwapBytes();
    // Whether TableNumber and FieldNumber name, at this moment, a field known to hold a
    // password (tables.cpp); asks the register nothing, so a trace line may ask it.
    bool currentFieldHoldsPassword() const;
    // Prints StringForPrinting in `font`, cut into pieces of the font's line width (of 255
    // bytes on kind-1 registers) after its conversion to the register's code page. An empty
    // text sends nothing.
    void doPrintStringWithWrap(std::uint32_t font);
    // The encoding of the structured requisite under construction, which is discarded first
    // (also when it is too long to encode). There must be one.
    std::vector<std::uint8_t> releaseStlvBytes();

    // Writes the fiscal-storage operations share.
    //
    // Time from a fiscal-storage date and time (local calendar time, second 0), then Date as a
    // copy of Time's record, so both hold the same count.
    void writeTimeThenDate(const orvanta::FsDateTime& dateTime);
    // FiscalSign with the sign's 32 bits, then FiscalSignAsString: the effective FiscalSign as
    // an unsigned decimal number.
    void writeFiscalSign(std::uint32_t sign);

    // Reports of the records, forwarded to the application's callbacks.
    struct classic_notificator final : orvanta::PropertyNotificator {
        explicit classic_notificator(Impl* owner) : owner(owner) {}
        void propertyChanged(const char* name, std::size_t length) override;
        void propertyTouched(const char* name, std::size_t length) override;
        bool isPropertyTouched(const char* name, std::size_t length) override;

        Impl* owner;

    private:
        // Inside an operation a throwing callback is logged and the notifications go on, so
        // that the outcome of a command the register carried out is never lost.
        void notify(const std::shared_ptr<const PropertyCallback>& callback, const char* name, std::size_t length);
    };

    // Looks names up by view, so a read while tracking is on allocates nothing.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>{}(name); }
    };

    // Declaration order is construction order; destruction runs backwards, so the records and
    // callbacks go before the device object, and the device object (which stops its worker and
    // closes the link) before the logger its last lines go to.
    classic_interface* owner;
    // Built before every record, which keeps its address.
    classic_notificator notificator{this};
    // Names written since the last operation ended; grows only while tracking is on.
    std::unordered_set<std::string, NameHash, std::equal_to<>> touchedNames;
    std::shared_ptr<spdlog::logger> logger;
    // Made from ConnectionURI by Connect alone; before it and after Disconnect a stand-in whose
    // transport never opens, so no command reaches a register the application did not name.
    std::unique_ptr<orvanta::ZelmorFiscalPrinter> device;

#include "catalogue/impl_records.inc"

    // Held by shared pointer so that a callback replaced while it runs stays alive until it
    // returns.
    std::shared_ptr<const PropertyCallback> propertyChangedCallback;
    std::shared_ptr<const PropertyCallback> propertyTouchedCallback;
    // 1 after Set_BarCode, 0 after Set_BarcodeHex: whether a printed barcode shows its text.
    std::int32_t barcodeShowText = 1;
    // The structured requisite being built tag by tag, and its open container levels.
    std::unique_ptr<orvanta::tlv::Stlv> stlvUnderConstruction;
    std::vector<orvanta::tlv::Stlv*> stlvLevels;
    // Whether the operation tags sent for the current item carried a product code.
    bool productCodeSent = false;
    // Device function: ask the register for its own text of a failure.
    bool autoReadDetailedErrorDescription = true;
    // Whether the register's text was read into ErrorDescription during the current call.
    bool errorDescriptionRead = false;
    // Device function: how TLV data is shown as text.
    std::int32_t dataPresentation = 0;
    // The documents read from the fiscal storage for the archive operations.
    orvanta::ArchiveList archiveDocuments;
    // Device function: leave requisites sent to the storage unprinted.
    bool skipRequisitePrint = false;
    // Touched tracking, switched by the device function "use default property if not set by
    // user".
    bool useDefaultPropertyIfNotSetByUser = false;
    // FindDevice: the serial ports it tries; empty for the platform's own list.
    std::function<std::vector<std::string>()> serialPorts;
    // Operations running on this object (one calls another now and then); while it is above
    // 0, a throwing callback does not leave the write that called it.
    int operationsRunning = 0;

#include "catalogue/impl_accessors.inc"

private:
    // The register-flag word of the full and short state, one boolean property per bit.
    void applyStatusFlags(std::uint16_t flags);

    // The success path: ResultCode 0 and the text of 0; returns the effective ResultCode.
    int succeed();
    // refreshConnected for a handler, which must not fail: a state that cannot be asked reads
    // as not connected.
    void refreshConnectedAfterFailure() noexcept;
};

template <class Trace, class Body>
int classic_interface::Impl::runOperation(const char* name, Body&& body) noexcept {
    struct Running {
        explicit Running(Impl& impl) : impl(impl) { ++impl.operationsRunning; }
        ~Running() { --impl.operationsRunning; }
        Impl& impl;
    } running(*this);
    // Begins the call before the trace opens and ends it after the trace closed, on either
    // path: on failure before the handler writes.
    struct MethodCallScope {
        explicit MethodCallScope(Impl& impl) : impl(impl) { impl.beginMethodCall(); }
        ~MethodCallScope() { impl.endMethodCall(); }
        Impl& impl;
    };
    try {
        int result = 0;
        {
            MethodCallScope call(*this);
            Trace trace(*this, name);
            body();
            result = succeed();
        }
        return result;
    } catch (const orvanta::BadCommandResultException& failure) {
        return handleBadCommandResult(failure, name);
    } catch (const std::exception& failure) {
        return handleStdException(failure, name);
    } catch (...) {
        return handleUnknownException(name);
    }
}
