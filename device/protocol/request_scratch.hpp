#pragma once
// The bytes of one request as its command writes them, before a framing wraps them.
//
// A command writes itself into a stream of its own: what a serializer measures (the room a
// register leaves for a text) is then the command alone, the same whichever framing carries
// it. The buffer is kept between exchanges.
#include <cstdint>
#include <vector>

#include "device/protocol/base_command.hpp"
#include "device/protocol/byte_stream.hpp"
#include "device/protocol/command_context.hpp"

namespace orvanta {

class RequestScratch {
public:
    // `command` written with `context`. A serializer may ask the device object for the
    // register's model, and the device object may read it as a whole exchange on the same
    // protocol: that inner request gets a buffer of its own, so the outer one stays whole.
    class Request {
    public:
        Request(RequestScratch& scratch, const BaseCommand& command, const CommandContext& context);
        Request(const Request&) = delete;
        Request& operator=(const Request&) = delete;

        std::size_t size() const { return stream_.size(); }
        // Appends the request to `frame`, its secret bytes (passwords) marked there too.
        void writeTo(ByteStream& frame) const;

    private:
        // Holds the kept buffer for as long as the request lives.
        class Hold {
        public:
            explicit Hold(bool& writing) : writing_(writing), before_(writing) { writing_ = true; }
            ~Hold() { writing_ = before_; }
            Hold(const Hold&) = delete;
            Hold& operator=(const Hold&) = delete;
            bool keptWasFree() const { return !before_; }

        private:
            bool& writing_;
            bool before_;
        };

        std::vector<std::uint8_t> inner_;
        Hold hold_;
        ByteStream stream_;
    };

private:
    std::vector<std::uint8_t> kept_;
    bool writing_ = false;  // kept_ holds a live request
};

}  // namespace orvanta
