// Service commands 0xFE xx: custom font glyphs, plain transfer of the byte framing on and off,
// blocking mode on and off, and the loader version.
#include "emulator/model/command_table.hpp"

namespace orvanta::emulator {

namespace {

// Plain transfer belongs to the byte framing over a network link; a serial line has no use
// for it and the packet framing has no such mode.
std::uint8_t plainTransfer(CommandCall& c, bool on) {
    c.args.bytes(4);
    if (!c.connection.framedV1 || (on && !c.connection.network)) return result::NOT_SUPPORTED;
    c.plainTransfer = on;
    return result::OK;
}

// A glyph replaces the character it names; its bitmap must hold exactly its rows.
std::uint8_t customGlyph(CommandCall& c) {
    const std::uint8_t code = c.args.u8();
    CustomGlyph glyph;
    glyph.width = c.args.u16();
    glyph.height = c.args.u16();
    glyph.bitmap = c.args.rest();
    if (glyph.bitmap.size() != (std::size_t{glyph.width} + 7) / 8 * glyph.height) return result::BAD_PARAMETERS;
    c.reg.printer.customGlyphs[code] = std::move(glyph);
    return result::OK;
}

std::uint8_t blockingMode(CommandCall& c, bool on) {
    c.args.bytes(4);
    c.reg.settings.blockingMode = on;
    return result::OK;
}

std::uint8_t loaderVersion(CommandCall& c) {
    c.args.bytes(4);
    c.answer.u32(c.reg.loaderVersion);
    return result::OK;
}

}  // namespace

void addServiceCommands(CommandTable& table) {
    table.add({0xFE03, "custom font glyph", Access::NoPassword, customGlyph});
    table.add({0xFE05, "plain transfer on", Access::NoPassword, [](CommandCall& c) { return plainTransfer(c, true); }});
    table.add({0xFE06, "plain transfer off", Access::NoPassword, [](CommandCall& c) { return plainTransfer(c, false); }});
    table.add({0xFE07, "blocking mode on", Access::NoPassword, [](CommandCall& c) { return blockingMode(c, true); }});
    table.add({0xFE08, "blocking mode off", Access::NoPassword, [](CommandCall& c) { return blockingMode(c, false); }});
    table.add({0xFEEC, "loader version", Access::NoPassword, loaderVersion});
}

}  // namespace orvanta::emulator
