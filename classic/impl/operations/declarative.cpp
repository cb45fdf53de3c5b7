// One fiscal document described in JSON, carried out on the register: the declarative
// library turns it into complete device commands and reads the register's answers back into
// the document's record; this operation sends each command unchanged and publishes the
// record in DeclarativeOutput.
//
// Register errors reach the document, never the result code directly: a document whose
// record ends in "status":"error" fails the operation with -8, whichever command failed.
// A command whose answer never came is no refusal: its outcome is unknown, so the operation
// ends with -11 and the record's text says so. A document is built for the connection's
// framing: one with a command no frame can carry is refused before anything goes out.
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>
#include <fmt/format.h>
#include <spdlog/logger.h>

#include "classic/impl/impl.hpp"
#include "dapi/api.hpp"
#include "device/services/busy_retry.hpp"

namespace {

using namespace orvanta::dapi;

constexpr std::int32_t kGenericFailure = -8;
constexpr std::uint32_t kJsonBufferSize = 2048;
// A record this long is no record a register document can make.
constexpr std::uint32_t kLargestRecord = 1024 * 1024;
constexpr std::uint32_t kCommandBufferSize = 65535;

[[noreturn]] void fail() { throw orvanta::BadCommandResultException(kGenericFailure); }

// The context and the document of one call, released in that order on every path.
class OpenDocument {
public:
    OpenDocument(const std::string& config, const std::string& path, const std::string& input)
        : context_(dapi_fr_init(config.c_str())),
          doc_(context_ != nullptr ? dapi_fr_doc_open(context_, path.c_str(), input.c_str()) : nullptr) {
        if (doc_ == nullptr) fail();
    }
    ~OpenDocument() {
        dapi_fr_doc_close(doc_);
        dapi_fr_deinit(context_);
    }
    OpenDocument(const OpenDocument&) = delete;
    OpenDocument& operator=(const OpenDocument&) = delete;

    document* get() const { return doc_; }

    // The document's record; nothing when the library has none to give (the document is
    // neither finished nor failed). A record that does not fit is asked again in a buffer
    // twice as large, up to the largest any document makes.
    std::optional<std::string> record() const {
        std::vector<char> buffer(kJsonBufferSize);
        for (;;) {
            std::uint32_t length = 0;
            const std::int32_t code =
                dapi_fr_doc_result(doc_, buffer.data(), static_cast<std::uint32_t>(buffer.size()), &length);
            if (code == dapi_result::ok) return std::string(buffer.data(), length);
            if (code != dapi_result::buffer_too_small) return std::nullopt;
            if (buffer.size() >= kLargestRecord) fail();
            buffer.assign(buffer.size() * 2, 0);
        }
    }

private:
    api_context* context_;
    document* doc_;
};

// The register's answers carry a result byte; a negative result is the driver's own: no answer
// to this command came (none in time, the link lost mid-answer, an answer to another command).
bool answerLost(const orvanta::ProtocolRiderCommand::Fields& answer) { return answer.result < 0; }

// What the library takes back: the answer's code (high byte first when it has two), the low
// byte of its result, its data; for a lost answer the library's "no answer", FF FF FF, never
// the failed exchange's own code with FF, which would read as the register's refusal 255.
std::vector<std::uint8_t> answerBytes(const orvanta::ProtocolRiderCommand::Fields& answer) {
    if (answerLost(answer)) return {std::begin(kNoAnswer), std::end(kNoAnswer)};
    std::vector<std::uint8_t> bytes;
    bytes.reserve(answer.data.size() + 4);
    if (answer.command > 0xFF) bytes.push_back(static_cast<std::uint8_t>(answer.command >> 8));
    bytes.push_back(static_cast<std::uint8_t>(answer.command));
    bytes.push_back(static_cast<std::uint8_t>(answer.result));
    bytes.insert(bytes.end(), answer.data.begin(), answer.data.end());
    return bytes;
}

// A record that ends in "status":"error": the description of its error (empty when it has
// none), for the result code's text; nothing for any other record.
std::optional<std::string> failureOf(std::string_view record) {
    boost::system::error_code error;
    const boost::json::value json = boost::json::parse(record, error);
    if (error || !json.is_object()) return std::nullopt;
    const auto& object = json.as_object();
    const auto* status = object.if_contains("status");
    if (status == nullptr || !status->is_string() || status->as_string() != "error") return std::nullopt;
    const auto* failure = object.if_contains("error");
    const auto* description = failure != nullptr && failure->is_object() ? failure->as_object().if_contains("description")
                                                                         : nullptr;
    return description != nullptr && description->is_string() ? std::string(description->as_string()) : std::string{};
}

}  // namespace

void classic_interface::Impl::RenderDeclarativeDocument() {
    // A failed call must never leave the previous call's record behind.
    DeclarativeOutput.set("");
    // The document's commands carry the password the application set, not the factory one.
    // The document is built for the framing of this connection.
    const std::string config =
        fmt::format(R"({{"admin_password":{},"largest_command":{}}})",
                    static_cast<std::uint32_t>(SysAdminPassword.get()),
                    device->nativePrinter()->getProtocol()->largestCommand());
    const OpenDocument doc(config, DeclarativeEndpointPath.get(), DeclarativeInput.get());

    std::vector<char> json(kJsonBufferSize);
    std::uint32_t count = 0;
    std::uint32_t length = 0;
    const std::int32_t parsed = dapi_fr_doc_parse(doc.get(), &count, json.data(), kJsonBufferSize, &length);
    if (parsed != dapi_result::ok) {
        // An error object too long for the buffer is still in the document's record.
        const std::string text = parsed == dapi_result::buffer_too_small ? doc.record().value_or("")
                                                                         : std::string(json.data(), length);
        logger->error("{}: parse problem: {}", "RenderDeclarativeDocument", text);
        DeclarativeOutput.set(text);
        fail();
    }

    std::vector<std::uint8_t> command(kCommandBufferSize);
    for (std::uint32_t index = 0; index < count; ++index) {
        std::uint32_t size = 0;
        if (dapi_fr_doc_command_output(doc.get(), index, command.data(), kCommandBufferSize, &size) != dapi_result::ok)
            fail();
        const auto send = [&] { return device->nativePrinter()->protocolRider(command.data(), size); };
        const auto answer = orvanta::sendWhileBusy(*device->nativePrinter()->getProtocol(), send);
        const std::vector<std::uint8_t> bytes = answerBytes(answer);
        const std::int32_t code =
            dapi_fr_doc_command_input(doc.get(), index, bytes.data(), static_cast<std::uint32_t>(bytes.size()),
                                      json.data(), kJsonBufferSize, &length);
        if (code != dapi_result::ok) {
            const auto record = doc.record();
            if (record) DeclarativeOutput.set(*record);
            if (record && answerLost(answer)) {
                if (const auto failure = failureOf(*record))
                    throw orvanta::BadCommandResultException(orvanta::kResultProtocolError, *failure);
            }
        }
    }
    if (auto record = doc.record()) {
        DeclarativeOutput.set(*record);
        if (failureOf(*record)) fail();
    }
}
