#pragma once
// The device object: one register behind one connection.
//
// It owns the command facade with its protocol and transport, the register's model-parameter
// cache and a cache of the register's own error texts, keeps the passwords of the classic
// model and applies the reconnect rule before it hands the facade out. Every operation of the
// classic model reaches the register through it.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "device/protocol/device_context.hpp"
#include "device/protocol/native_fiscal_printer.hpp"
#include "device/services/archive/archive_document.hpp"
#include "device/services/tlv/tlv_values.hpp"

namespace orvanta {

class ZelmorFiscalPrinter final : public DeviceContext {
public:
    // Over a facade on the first serial port, not connected.
    ZelmorFiscalPrinter();
    // Takes the facade over (never null) and becomes its protocol's device context. Connects
    // nothing, and leaves the facade its own password until a password is set.
    explicit ZelmorFiscalPrinter(std::unique_ptr<NativeFiscalPrinter> printer);
    // Detaches from the protocol first, so that whoever still holds the shared facade sends
    // its commands without a device context rather than through a freed one.
    ~ZelmorFiscalPrinter() override;

    // The facade, after the reconnect rule: when the link is down and reconnecting is on, one
    // connection attempt, whose outcome is left to the next command (-1 when it failed).
    const std::shared_ptr<NativeFiscalPrinter>& nativePrinter();

    // Switches the byte framing and the register to plain transfer or back, under the
    // protocol lock. Only the byte framing over a network link has the mode: anything else
    // fails with code 51 and sends nothing. A refusal by the register fails with its code and
    // leaves the framing as it was.
    void switchPlainTransfer(bool on);

    // Until the model parameters are read the cache is empty.
    DeviceProperties& getDeviceProperties() override;
    // The register's own text for codes 1 to 255 (what 0x6B can carry), read once per code
    // and kept for the life of the object; the local text of the code in the process
    // language for every other code, for a register known not to answer 0x6B, and whenever
    // the register cannot be asked or refuses.
    std::string getErrorDescription(std::int32_t code) override;
    // The system administrator when its password equals the operator's, else the operator;
    // the facade gets that user's password.
    void applyPassword() override;

    // The fiscal-storage archive (bodies in archive/archive_reader.cpp). Each document's
    // transfer holds the protocol lock from its first command to its last, so no other
    // thread's command lands inside it; register refusals fail with the register's code.
    //
    // A new list holding the registration document (type 1, parsed).
    ArchiveList beginReadArchive();
    // Appends document `number` with its operator ticket, parsed; the registration document's
    // own number is skipped with a warning. A failure leaves the list as it was.
    void addDocToArchive(std::uint32_t number, ArchiveList& list);
    // One document as the storage hands it out, not parsed; with its ticket when asked for
    // and the storage has one.
    ArchiveDocument readDocument(std::uint32_t number, bool withTicket);
    // The document's TLVs as the children of an STLV whose tag is the document type.
    std::unique_ptr<tlv::Stlv> readDocumentTLV(std::uint32_t number);
    // The "CRPT" file image of the list (see archive_document.hpp); needs no register.
    static void createBinaryArchive(std::vector<std::uint8_t>& out, const ArchiveOptions& options,
                                    const ArchiveList& list);

private:
    void reconnectIfDown();

    // Declared first so that it goes last: the facade outlives everything that may use it.
    std::shared_ptr<NativeFiscalPrinter> printer_;
    DeviceProperties properties_;
    // Read and written under the protocol lock, which the 0x6B exchange takes anyway.
    std::unordered_map<std::int32_t, std::string> errorTexts_;
};

// A device object for a connection URI, not connected: the transport and framing the URI
// names. A text that is no absolute URI fails with code 51 "can't parse url" before any
// transport is made; a scheme without a transport of its own gives one that never connects.
std::unique_ptr<ZelmorFiscalPrinter> createFiscalPrinter(const std::string& uri);

}  // namespace orvanta
