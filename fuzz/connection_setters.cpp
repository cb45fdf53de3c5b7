// The connection setters of the classic model over arbitrary values: any sequence of them,
// the connection URI among them, never throws, and every URI the driver builds parses, holds
// only its own keys, and reads back into properties that build it again unchanged (when it
// holds every part: a baud rate from the table and a port in range). A name with a NUL
// builds a URI that nothing parses.
//
// Input: records of one operation byte and its argument: four bytes of a number, one byte of
// a bool, or a length byte and that many bytes of text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "classic/impl/impl.hpp"
#include "device/protocol/protocol_options.hpp"
#include "fuzz/fuzz_check.hpp"
#include "tools/uri/connection_uri.hpp"

namespace {

using Impl = classic_interface::Impl;

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    int number() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value = value << 8 | byte();
        int out = 0;
        std::memcpy(&out, &value, sizeof out);
        return out;
    }
    std::string text() {
        std::string out;
        for (std::size_t n = byte(); n > 0 && !empty(); --n) out += static_cast<char>(byte());
        return out;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

std::vector<std::string> keysOf(const std::string& uri) {
    std::vector<std::string> keys;
    const auto parsed = ventrix::uri::parse(uri);
    FUZZ_CHECK(parsed.has_value());
    const boost::urls::url_view_base& view = *parsed;
    for (const auto& param : view.params()) keys.push_back(param.key);
    return keys;
}

// The address the URI is built from.
std::string addressOf(const Impl& impl) {
    if (impl.Get_ConnectionType() == classic_interface::Local) return impl.ComPath.get();
    if (impl.Get_ConnectionType() == classic_interface::Tcp)
        return impl.Get_UseIPAddress() ? impl.Get_IPAddress() : impl.Get_ComputerName();
    return {};
}

// A URI the driver has just built from `impl`'s properties.
void checkBuilt(const Impl& impl) {
    const std::string uri = impl.Get_ConnectionURI();
    // No device or host has a NUL in its name; the URI readers refuse one, and so Connect.
    if (addressOf(impl).find('\0') != std::string::npos) {
        FUZZ_CHECK(!orvanta::isConnectUriValid(uri));
        return;
    }
    FUZZ_CHECK(orvanta::isConnectUriValid(uri));
    const int type = impl.Get_ConnectionType();
    const int rate = impl.Get_BaudRate();
    const bool rateKnown = rate >= 0 && rate <= 6;
    std::vector<std::string> expected{"timeout", "protocol"};
    if (type == classic_interface::Local && rateKnown) expected.push_back("baudrate");
    FUZZ_CHECK(keysOf(uri) == expected);
    FUZZ_CHECK(orvanta::getUriQueryValue(uri, "timeout") == std::to_string(impl.Get_Timeout()));

    const int port = impl.Get_TCPPort();
    const bool complete = (type == classic_interface::Local && rateKnown) ||
                          (type == classic_interface::Tcp && port >= 0 && port <= 0xFFFF);
    if (!complete) return;
    Impl reader("fuzz");
    reader.Set_ConnectionURI(uri);
    FUZZ_CHECK((type == classic_interface::Local ? reader.ComPath.get() : reader.Get_IPAddress()) == addressOf(impl));
    reader.Set_UseIPAddress(false);
    FUZZ_CHECK(reader.Get_ConnectionURI() == uri);
}

void apply(Impl& impl, Input& in) {
    switch (in.byte() % 11) {
        case 0: impl.Set_ConnectionURI(in.text()); return;
        case 1: impl.Set_ConnectionType(static_cast<classic_interface::TConnectionType>(in.number())); break;
        case 2: impl.Set_ComNumber(in.number()); break;
        case 3: impl.Set_BaudRate(in.number()); break;
        case 4: impl.Set_TCPPort(in.number()); break;
        case 5: impl.Set_Timeout(in.number()); break;
        case 6: impl.Set_ProtocolType(in.number()); break;
        case 7: impl.Set_PortNumber(in.number()); break;
        case 8: impl.Set_IPAddress(in.text()); break;
        case 9: impl.Set_ComputerName(in.text()); break;
        default: impl.Set_UseIPAddress(in.byte() & 1); break;
    }
    checkBuilt(impl);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    try {
        Impl impl("fuzz");
        while (!in.empty()) apply(impl, in);
    } catch (...) {
        FUZZ_CHECK(!"a connection setter threw");
    }
    return 0;
}
