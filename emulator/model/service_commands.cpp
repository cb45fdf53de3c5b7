// Service commands 0xFE xx: plain transfer of the byte framing on and off, blocking mode on
// and off, and the loader version.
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
    table.add({0xFE05, "plain transfer on", Access::NoPassword, [](CommandCall& c) { return plainTransfer(c, true); }});
    table.add({0xFE06, "plain transfer off", Access::NoPassword, [](CommandCall& c) { return plainTransfer(c, false); }});
    table.add({0xFE07, "blocking mode on", Access::NoPassword, [](CommandCall& c) { return blockingMode(c, true); }});
    table.add({0xFE08, "blocking mode off", Access::NoPassword, [](CommandCall& c) { return blockingMode(c, false); }});
    table.add({0xFEEC, "loader version", Access::NoPassword, loaderVersion});
}

}  // namespace orvanta::emulator
