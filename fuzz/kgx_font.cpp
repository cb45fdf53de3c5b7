// KGX font files of any bytes: the parser never fails, gives either every glyph of its header
// or none, and each glyph command passes the command's own validity rule (so a file the
// parser accepts never ends in a refused upload).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "device/protocol/exceptions.hpp"
#include "device/services/fonts/kgx_parser.hpp"
#include "fuzz/fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orvanta::KGXParser parser(std::vector<std::uint8_t>(data, data + size));
    const auto& commands = parser.glyphCommands();
    const auto& header = parser.header();
    if (commands.empty()) {
        FUZZ_CHECK(!header || size < parser.expectedSize() || header->glyphCount == 0);
        return 0;
    }
    FUZZ_CHECK(header && commands.size() == header->glyphCount && size >= parser.expectedSize());
    for (const auto& command : commands) {
        try {
            FUZZ_CHECK(command->toBytes(nullptr).size() == 7 + parser.glyphBytes());
        } catch (const orvanta::BadCommandResultException&) {
            FUZZ_CHECK(!"a glyph the parser built is refused by its command");
        }
    }
    return 0;
}
