// Service commands 0xFE xx: custom font glyphs (stored, dropped, digested), plain transfer of the byte framing on and off,
// blocking mode on and off, the loader version, the non-resettable totals (FE F4) and the
// update service's support request (FE 0F).
#include <boost/crc.hpp>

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
}  // namespace

Bytes PrinterState::customFontDigest() const {
    if (customGlyphs.empty()) return {};
    boost::crc_32_type crc;
    for (const auto& [code, glyph] : customGlyphs) {
        const std::uint8_t head[] = {code,
                                     static_cast<std::uint8_t>(glyph.width), static_cast<std::uint8_t>(glyph.width >> 8),
                                     static_cast<std::uint8_t>(glyph.height), static_cast<std::uint8_t>(glyph.height >> 8)};
        crc.process_bytes(head, sizeof head);
        crc.process_bytes(glyph.bitmap.data(), glyph.bitmap.size());
    }
    const std::uint32_t digest = crc.checksum();
    return {static_cast<std::uint8_t>(digest >> 24), static_cast<std::uint8_t>(digest >> 16),
            static_cast<std::uint8_t>(digest >> 8), static_cast<std::uint8_t>(digest)};
}

namespace {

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

std::uint8_t dropCustomGlyphs(CommandCall& c) {
    c.args.bytes(4);
    c.reg.printer.customGlyphs.clear();
    return result::OK;
}

std::uint8_t customFontDigest(CommandCall& c) {
    c.args.bytes(4);
    for (const std::uint8_t byte : c.reg.printer.customFontDigest()) c.answer.u8(byte);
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

std::uint8_t nonResettableTotals(CommandCall& c) {
    c.args.bytes(4);
    for (const std::uint64_t total : c.reg.fs.nonResettableTotals) c.answer.unsignedOf(total, 8);
    return result::OK;
}

// The request's own bytes (a kind and three zero bytes) are taken as they come.
std::uint8_t osuSupport(CommandCall& c) {
    c.args.rest();
    if (c.reg.fs.osuSupport) c.answer.u8(*c.reg.fs.osuSupport);
    return result::OK;
}

}  // namespace

void addServiceCommands(CommandTable& table) {
    table.add({0xFE03, "custom font glyph", Access::NoPassword, customGlyph});
    table.add({0xFE09, "custom font digest", Access::NoPassword, customFontDigest});
    table.add({0xFE0A, "drop custom glyphs", Access::NoPassword, dropCustomGlyphs});
    table.add({0xFE05, "plain transfer on", Access::NoPassword, [](CommandCall& c) { return plainTransfer(c, true); }});
    table.add({0xFE06, "plain transfer off", Access::NoPassword, [](CommandCall& c) { return plainTransfer(c, false); }});
    table.add({0xFE07, "blocking mode on", Access::NoPassword, [](CommandCall& c) { return blockingMode(c, true); }});
    table.add({0xFE08, "blocking mode off", Access::NoPassword, [](CommandCall& c) { return blockingMode(c, false); }});
    table.add({0xFE0F, "update service support", Access::NoPassword, osuSupport});
    table.add({0xFEEC, "loader version", Access::NoPassword, loaderVersion});
    table.add({0xFEF4, "non-resettable totals", Access::NoPassword, nonResettableTotals});
}

}  // namespace orvanta::emulator
