// Any register command the driver does not model, sent as the application wrote it: code, body
// and whatever password the command needs. The answer replaces the command in TransferBytes,
// as hexadecimal text or as the bytes themselves, by BinaryConversion.
#include <cstdint>
#include <string>
#include <vector>

#include "classic/impl/impl.hpp"
#include "device/protocol/answers/command_fields.hpp"
#include "tools/codepage/hex_text.hpp"

namespace {

constexpr std::int32_t kHexText = 1;

// The echoed code as it came on the wire: one byte, or 0xFF and the second byte, then the
// result byte.
std::vector<std::uint8_t> answerHead(const orvanta::ProtocolRiderCommand::Fields& answer) {
    std::vector<std::uint8_t> head;
    if (answer.command > 0xFF) head.push_back(static_cast<std::uint8_t>(answer.command >> 8));
    head.push_back(static_cast<std::uint8_t>(answer.command));
    head.push_back(static_cast<std::uint8_t>(answer.result));
    return head;
}

}  // namespace

// The bytes travel as they are, zero bytes included, both ways; a refusal keeps the command
// in TransferBytes.
void classic_interface::Impl::ExchangeBytes() {
    const std::string& in = TransferBytes.get();
    const bool hex = BinaryConversion.get() == kHexText;
    const std::vector<std::uint8_t> command = hex ? ventrix::hexToBytes(in) : std::vector<std::uint8_t>(in.begin(), in.end());
    const auto answer = device->nativePrinter()->protocolRider(command);
    processResult(answer);
    const auto head = answerHead(answer);
    if (hex) {
        std::string out = ventrix::toHexString(head, false, true);
        if (!answer.data.empty()) out += ' ' + ventrix::toHexString(answer.data, false, true);
        TransferBytes.set(std::move(out));
    } else {
        std::string out(head.begin(), head.end());
        out.append(answer.data.begin(), answer.data.end());
        TransferBytes.set(std::move(out));
    }
}
