/*
 * Scripts the register's side of a conversation and runs a real printer facade against it.
 * Handshake and exchange steps queue expected and returned bytes on the peer in call order, framed
 * for V1 or V2. Connecting then attaches the peer to the link, so a row's script is complete
 * before the facade sends anything. The remaining helpers build the hex text used in the tables.
 */
#include "tests/device/facade/register_link.hpp"

namespace orvanta::test {

namespace {
std::unique_ptr<PrinterProtocol> makeProtocol(Framing framing, std::unique_ptr<ventrix::IoLayer> transport) {
    std::unique_ptr<PrinterProtocol> protocol;
    if (framing == Framing::V1) {
        protocol = std::make_unique<ProtocolV1>(std::move(transport));
    } else {
        protocol = std::make_unique<ProtocolV2>(std::move(transport));
    }
    // Short enough that a test that waits for a silent register stays quick.
    protocol->setTimeout(std::chrono::milliseconds(500));
    return protocol;
}
}  // namespace

// The link must be built before the printer, which takes its transport; the declaration order in
// the class ensures this.
RegisterLink::RegisterLink(LinkKind kind, Framing framing)
    : framing_(framing), link_(kind), printer_(std::make_unique<NativeFiscalPrinter>(makeProtocol(framing, link_.takeTransport()))) {}

RegisterLink& RegisterLink::handshake() {
    if (framing_ == Framing::V1) {
        peer_.expect("05").send("15");
    } else {
        peer_.expect(kSyncPacket).send(v2Packet(sequence_, ""));
        ++sequence_;
    }
    return *this;
}

RegisterLink& RegisterLink::exchange(std::string_view request, std::string_view answer) {
    if (framing_ == Framing::V1) {
        peer_.expect(v1Request(request)).send(v1Answer(answer)).expect("06");
    } else {
        // Request and answer share one sequence number. The V2 handshake uses 0, so the first
        // command uses 1.
        peer_.expect(v2Packet(sequence_, request)).send(v2Packet(sequence_, answer));
        ++sequence_;
    }
    return *this;
}

RegisterLink& RegisterLink::unanswered(std::string_view request) {
    peer_.expect(framing_ == Framing::V1 ? v1Request(request) : v2Packet(sequence_, request));
    return *this;
}

void RegisterLink::connect() {
    link_.attach(peer_);
    // A fatal failure leaves only this function; the caller carries on.
    ASSERT_EQ(printer_->connect().result, 0);
}

void runRow(const MethodRow& row) {
    RegisterLink link;
    link.handshake().exchange(row.request, row.answer);
    link.connect();
    row.callAndCheck(link.printer());
    EXPECT_EQ(link.finish(), "");
}

Amount5 amount(std::uint64_t value) { return toWireNumber<5>(value); }
Number6 number6(std::uint64_t value) { return toWireNumber<6>(value); }

std::string textHex(std::string_view text, std::size_t width, char pad) {
    Bytes bytes(text.begin(), text.end());
    // Pads but never cuts: longer text comes out whole.
    if (bytes.size() < width) bytes.resize(width, static_cast<std::uint8_t>(pad));
    return toHex(bytes);
}

std::string zerosHex(std::size_t count) { return toHex(Bytes(count, 0)); }

std::string withPassword(std::string_view code, std::string_view rest) {
    std::string out(code);
    out += ' ';
    out += kPasswordHex;
    if (!rest.empty()) {
        out += ' ';
        out += rest;
    }
    return out;
}

}  // namespace orvanta::test
