#pragma once
// One entry of a document's command list: a device command with what the document needs of
// it: its bytes on demand, the register's answer decoded into JSON (once; later answers are
// ignored), and hooks through which an answered command fills the document's result.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include "dapi/results.hpp"
#include "device/protocol/answers/command_fields.hpp"
#include "device/protocol/base_command.hpp"
#include "device/protocol/byte_stream.hpp"

namespace orvanta::dapi {

// The JSON of a decoded answer: {"code": command code, "error": result, "message": its text}.
boost::json::object commandAnswerJson(const BaseResponse& answer);

class basic_doc_command {
public:
    explicit basic_doc_command(std::uint16_t commandCode) : commandCode_(commandCode) {}
    basic_doc_command(const basic_doc_command&) = delete;
    basic_doc_command& operator=(const basic_doc_command&) = delete;
    virtual ~basic_doc_command();

    // Decodes the answer and records its result code.
    virtual boost::json::value decode(const std::uint8_t* answer, std::uint32_t size) = 0;
    virtual void fillCheckResult(check_result&) const {}
    virtual void fillDayResult(day_result&) const {}
    virtual void fillStatusResult(status_result&) const {}
    // The command's bytes, as the register is to receive them.
    virtual std::vector<std::uint8_t> output() const = 0;

    // The answer's JSON: decoded at the first call and kept; later calls return the kept JSON
    // and do not look at their bytes. An answer too short or malformed to decode fails the
    // command with the decoding failure's code, its text as "message".
    const boost::json::value& input(const std::uint8_t* answer, std::uint32_t size);

    bool hasAnswer() const noexcept { return !answer_.is_null(); }
    std::int64_t resultCode() const noexcept { return resultCode_; }
    std::uint16_t commandCode() const noexcept { return commandCode_; }
    // The text of the result: that of its code, or the decoding failure's own.
    std::string resultText() const;

    // The document member whose value makes up the command ("cashier", "items[2].name"),
    // to name it when the command cannot be sent; empty for a command of fixed size.
    void setMember(std::string member) { member_ = std::move(member); }
    // The member, or the command itself when it has none.
    std::string describe() const;

protected:
    void setResultCode(std::int64_t code) noexcept { resultCode_ = code; }

private:
    std::int64_t resultCode_ = 0;
    std::uint16_t commandCode_;
    boost::json::value answer_;
    std::string member_;
};

// The wrapper of command C, decoding its answer into C's own answer record.
template <class C>
class doc_command : public basic_doc_command {
public:
    using Answer = typename C::Response;

    template <class... Args>
    explicit doc_command(Args&&... args) : doc_command(C(std::forward<Args>(args)...), Made{}) {}

    boost::json::value decode(const std::uint8_t* answer, std::uint32_t size) override {
        std::vector<std::uint8_t> bytes(answer, answer + size);
        ByteStream stream(bytes);
        stream.setEnd(ByteStream::Position(size)).setPosition(ByteStream::Position(0));
        record_ = Answer{};
        record_ = decodeAnswer<Answer>(stream, command_);
        setResultCode(record_.result);
        return commandAnswerJson(record_);
    }

    std::vector<std::uint8_t> output() const override { return command_.toBytes(nullptr); }

    const C& command() const noexcept { return command_; }
    const Answer& answer() const noexcept { return record_; }

private:
    struct Made {};
    doc_command(C command, Made) : basic_doc_command(command.code()), command_(std::move(command)) {}

    C command_;
    Answer record_{};
};

}  // namespace orvanta::dapi
