#pragma once
// The device object: one register behind one connection.
//
// It owns the command facade with its protocol and transport, the register's model-parameter
// cache and a cache of the register's own error texts, keeps the passwords of the classic
// model and applies the reconnect rule before it hands the facade out. Every operation of the
// classic model reaches the register through it.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "device/protocol/device_context.hpp"
#include "device/protocol/native_fiscal_printer.hpp"
#include "device/services/archive/archive_document.hpp"
#include "device/services/archive/document_transfer.hpp"
#include "device/services/ofd/fdo_sender_service.hpp"
#include "device/services/ofd/ofd_round_gate.hpp"
#include "device/services/receipt/receipt_model.hpp"
#include "device/services/tlv/tlv_values.hpp"
#include "device/services/tables/device_tables.hpp"

namespace orvanta {

class ZelmorFiscalPrinter final : public DeviceContext {
public:
    // Over a facade whose transport never opens: the stand-in of an interface before its first
    // Connect and after Disconnect. Reconnecting finds nothing to open, so every command fails
    // with -1 at once.
    ZelmorFiscalPrinter();
    // Takes the facade over (never null) and becomes its protocol's device context. Connects
    // nothing, and leaves the facade its own password until a password is set. `uri` names
    // the register the facade reaches (empty: none named).
    explicit ZelmorFiscalPrinter(std::unique_ptr<NativeFiscalPrinter> printer, std::string uri = {});
    // Stops and joins the OFD sender first, so its worker never meets a half-destroyed
    // object; then detaches from the protocol, so that whoever still holds the shared facade
    // sends its commands without a device context rather than through a freed one.
    ~ZelmorFiscalPrinter() override;

    // The facade, after the reconnect rule: when the link is down and reconnecting is on, one
    // connection attempt, whose outcome is left to the next command (-1 when it failed).
    const std::shared_ptr<NativeFiscalPrinter>& nativePrinter();

    // Takes over from `previous`, the device object this one replaces, what its packet
    // framing holds of a request sent and never answered, when both were made for the same
    // register (the same URI): this connection settles it with the register, so the
    // application's repeat of that call runs it once. Nothing passes between other framings.
    void takeUnsettledFrom(ZelmorFiscalPrinter& previous);
    // The application begins a call: its commands are one call to the framing (what a failed
    // one made is kept for its repeat). Sends nothing and never reconnects.
    void beginCall();

    // Switches the byte framing and the register to plain transfer or back, under the
    // protocol lock. Only the byte framing over a network link has the mode: anything else
    // fails with code 51 and sends nothing. A refusal by the register fails with its code and
    // leaves the framing as it was.
    void switchPlainTransfer(bool on);

    // The model-parameter cache, read from the register first when it is not complete (the
    // register's refusal then fails with its code).
    DeviceProperties& getDeviceProperties() override;
    // The cache as it stands, without reading anything.
    const DeviceProperties& properties() const noexcept { return properties_; }
    DeviceTables* tables() noexcept { return tables_.get(); }
    // The register's own text for codes 1 to 255 (what 0x6B can carry), read once per code
    // and kept for the life of the object; the local text of the code in the process
    // language for every other code, for a register known not to answer 0x6B, and whenever
    // the register cannot be asked or refuses.
    std::string getErrorDescription(std::int32_t code) override;
    // The system administrator when its password equals the operator's, else the operator;
    // the facade gets that user's password.
    void applyPassword() override;

    std::uint64_t readTable8Value() override;
    std::string getOperatorName() override;
    void setOperatorName(const std::string& name) override;
    std::string getAdminName() override;
    void setAdminName(const std::string& name) override;
    std::string getPaymentName(std::uint32_t number) override;
    void setPaymentName(std::uint8_t number, const std::string& name) override;
    std::string getTaxName(std::uint8_t number) override;
    void setTaxName(std::uint8_t number, const std::string& name) override;
    std::uint64_t getTaxRate(std::uint8_t number) override;
    void setTaxRate(std::uint8_t number, std::uint16_t rate) override;
    bool openSessionAndWait(std::uint32_t resultCode) override;

    // True while the register prints: by its submode for kind-1 registers, else by the
    // printer state of 0xD1 (a register without 0xD1 is never busy). Fails with the
    // register's code, -1 for a lost link.
    bool readShortStatus();
    // Polls the short state every 100 ms while the register prints an operation (submode 5);
    // the result of the last poll, -50 once `limit` has passed. Never fails; the protocol
    // lock is held only for each poll.
    std::int32_t waitWhilePrinting(std::chrono::milliseconds limit = kPrintingWaitLimit);

    static constexpr std::chrono::milliseconds kPrintingWaitLimit{300000};
    // The result of a wait for the printer that outlasted its limit.
    static constexpr std::int32_t kResultOperationTimeout = -50;
    static constexpr std::chrono::milliseconds kPrintingPollPeriod{100};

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
    // The application's own reading of a document, block by block: a request the storage
    // takes starts a transfer that each block read is judged against (DocumentTransfer)
    // until the document ends whole or fails, and the answers come back for the caller to
    // judge as usual. Blocks read without such a transfer pass as they come. The storage hands
    // out one transfer at a time, so a registration requisite's request and the device
    // object's own reads end the application's.
    FsDocTLVRequestCommand::Fields requestDocumentTLV(std::uint32_t number);
    FsDocTLVReadCommandFields readDocumentTLVBlock();
    FsDocTLVReadCommandFields requestRegistrationTLV(std::uint8_t registration, std::uint16_t tag);
    // The "CRPT" file image of the list (see archive_document.hpp); needs no register.
    static void createBinaryArchive(std::vector<std::uint8_t>& out, const ArchiveOptions& options,
                                    const ArchiveList& list);

    // Receipt items, pictures (bodies in receipt/command_runner.cpp, pictures/image_loader.cpp).
    //
    // Renders the items with `renderer` under the protocol lock, with the facade on the
    // current user's password, then sends the renderer's commands in order under the lock.
    // A command refused with a code that openSessionAndWait repairs is sent once more; any
    // other refusal, or the same one again, fails with its code and sends nothing after it.
    // A failure while rendering sends nothing at all.
    void executeCommands(const std::vector<std::shared_ptr<receipt::item::Abstract>>& items,
                         receipt::InContextRenderer& renderer);
    // Uploads a BMP or PNG picture into the register's graphics buffer `bufferKind` from
    // line `firstLine`, dark pixels as dots, placed by `alignment` (0 left, 2 right, any
    // other centred); the number of the last line loaded. A file that is no readable
    // picture of those kinds, a picture larger than the buffer or than the lines left fail
    // with code 9 before anything is uploaded; a register refusal fails with its code.
    std::uint16_t loadImage(const std::string& fileName, std::uint8_t bufferKind, std::uint16_t firstLine,
                            std::uint8_t alignment);

    // The OFD sender: started with a poll period in seconds (a start while it runs only
    // changes the period), stopped and joined, its settings replaced or copied.
    void startOFDSender(std::int64_t pollPeriod);
    void stopOFDSender();
    void setOfdConfig(const OfdConfig& config);
    OfdConfig getOfdConfig() const;
    FDOSenderService& ofdSender() noexcept { return *ofdSender_; }
    // The one exchange round with the operator at a time that every sender of this object
    // passes through, the background one and those of on-demand exchanges alike.
    OfdRoundGate& ofdRounds() noexcept { return ofdRounds_; }

    // The sender's settings until it reads the register's own: not valid, so they are.
    static constexpr const char* kInitialOfdHost = "localhost";
    static constexpr std::uint16_t kInitialOfdPort = 8080;
    static constexpr std::int64_t kInitialOfdTimeout = 100;  // ms
    static constexpr std::int64_t kInitialOfdPollPeriod = 15;  // s

private:
    void reconnectIfDown();

    // Declared first so that it goes last: the facade outlives everything that may use it.
    std::shared_ptr<NativeFiscalPrinter> printer_;
    std::string uri_;
    DeviceProperties properties_;
    std::unique_ptr<DeviceTables> tables_;
    // Read and written under the protocol lock, which the 0x6B exchange takes anyway.
    std::unordered_map<std::int32_t, std::string> errorTexts_;
    // The application's document transfer, under the protocol lock.
    std::optional<DocumentTransfer> documentTransfer_;
    OfdRoundGate ofdRounds_;
    // Declared last so that it goes first: its worker uses everything above.
    std::unique_ptr<FDOSenderService> ofdSender_;
};

// A device object for a connection URI, not connected: the transport and framing the URI
// names. A text that is no absolute URI fails with code 51 "can't parse url" before any
// transport is made; a scheme without a transport of its own gives one that never connects.
std::unique_ptr<ZelmorFiscalPrinter> createFiscalPrinter(const std::string& uri);

}  // namespace orvanta
