// Memory dumps 0x01 to 0x03 and the fiscal memory 0x61 to 0x69, over sample contents that
// grow with every closed shift.
#include "emulator/model/command_table.hpp"

namespace orvanta::emulator {

namespace {

// Returned by rangeOf when no closed shift passes the filter.
constexpr std::uint8_t NO_DATA = 52;
// A full dump is 4 blocks of 32 bytes, 128 bytes in all, whatever the device.
constexpr std::uint16_t DUMP_BLOCKS = 4;
constexpr std::size_t DUMP_BLOCK_SIZE = 32;

// The device codes a dump can name.
bool dumpable(std::uint8_t device) { return device <= 10 || device == 134; }

std::uint8_t dumpRequest(CommandCall& c) {
    std::uint8_t device = c.args.u8();
    Books& b = c.reg.books;
    // The state is checked before the device code, so a request made during a dump or an open
    // receipt gets WRONG_MODE even when its device code is bad too.
    if (b.dump || b.receipt) return result::WRONG_MODE;
    if (!dumpable(device)) return result::BAD_PARAMETERS;
    b.dump = Dump{device, 0, DUMP_BLOCKS};
    // Each change to the dump is followed by syncMode, here and in the two commands below; a new
    // command that starts or ends a dump has to do the same.
    syncMode(c.reg);
    c.answer.u16(DUMP_BLOCKS);
    return result::OK;
}

std::uint8_t dumpNext(CommandCall& c) {
    Books& b = c.reg.books;
    if (!b.dump) return result::WRONG_MODE;
    Dump& d = *b.dump;
    // The block number is sent before it is raised, so the caller sees 0 to 3.
    c.answer.u8(d.device).u16(d.nextBlock);
    // The contents are computed, not stored: the byte's position in the whole dump, XORed with the
    // device code. For device 2, block 1, byte 5 that is (32 + 5) ^ 2 = 39.
    for (std::size_t i = 0; i < DUMP_BLOCK_SIZE; ++i)
        c.answer.u8(static_cast<std::uint8_t>((d.nextBlock * DUMP_BLOCK_SIZE + i) ^ d.device));
    // After block 3 the counter reaches 4 and the dump ends by itself, so a further request gets
    // WRONG_MODE. The reference d must not be used after the reset.
    if (++d.nextBlock == d.blocks) b.dump.reset();
    syncMode(c.reg);
    return result::OK;
}

// Ends whatever data output is under way: a dump, or a fiscal-storage document being read.
std::uint8_t dumpInterrupt(CommandCall& c) {
    // Resetting is harmless when nothing is under way, so the command succeeds in that case as
    // well.
    c.reg.books.dump.reset();
    c.reg.fs.tlvDocument.reset();
    syncMode(c.reg);
    return result::OK;
}

// Sends the three bytes in stored order: day, month, two-digit year, as dateKey reads them.
void writeDate(ByteWriter& w, const std::array<std::uint8_t, 3>& date) {
    for (auto b : date) w.u8(b);
}

std::uint8_t recordSums(CommandCall& c) {
    std::uint8_t type = c.args.u8();
    if (type > 1) return result::BAD_PARAMETERS;
    std::array<std::uint64_t, 4> sums{};
    // Type 0 sums every shift since fiscalization, type 1 the shifts of the last one: with one
    // fiscalization they agree.
    for (const auto& s : c.reg.books.fiscalMemory.shifts)
        for (std::size_t k = 0; k < 4; ++k) sums[k] += s.totals[k];
    // The first sum takes 8 bytes and the other three 6 each, so with the operator number the
    // answer is 27 bytes. With no closed shifts the sums are zero.
    c.answer.u8(c.operatorNumber).unsignedOf(sums[0], 8);
    for (std::size_t k = 1; k < 4; ++k) c.answer.unsignedOf(sums[k], 6);
    return result::OK;
}

std::uint8_t lastRecordDate(CommandCall& c) {
    const FiscalMemory& fm = c.reg.books.fiscalMemory;
    c.answer.u8(c.operatorNumber);
    // The byte before the date tells which record it belongs to: 1 for the last closed shift, 0
    // for the last fiscalization. The second case needs at least one fiscalization in the list.
    if (!fm.shifts.empty()) {
        c.answer.u8(1);
        writeDate(c.answer, fm.shifts.back().date);
    } else {
        c.answer.u8(0);
        writeDate(c.answer, fm.fiscalizations.back().date);
    }
    return result::OK;
}

// First and last date and session of the closed shifts that `keep` accepts.
template <class Keep>
std::uint8_t rangeOf(CommandCall& c, Keep keep) {
    const ShiftRecord* first = nullptr;
    const ShiftRecord* last = nullptr;
    // The first and last matches are taken in stored order, so the result is a proper range only
    // while shifts are appended chronologically. With sessions 5, 6 and 7 stored, a filter for 6
    // to 9 gives 6 and 7.
    for (const auto& s : c.reg.books.fiscalMemory.shifts) {
        if (!keep(s)) continue;
        if (!first) first = &s;
        last = &s;
    }
    if (!first) return NO_DATA;
    writeDate(c.answer, first->date);
    writeDate(c.answer, last->date);
    c.answer.u16(first->session).u16(last->session);
    return result::OK;
}

// Dates compare as year, month, day.
int dateKey(const std::array<std::uint8_t, 3>& d) { return d[2] * 10000 + d[1] * 100 + d[0]; }

std::array<std::uint8_t, 3> readDate(ByteReader& in) {
    std::array<std::uint8_t, 3> d{};
    for (auto& b : d) b = in.u8();
    return d;
}

std::uint8_t reportByDates(CommandCall& c) {
    std::uint8_t type = c.args.u8();
    // The two dates are read in separate statements because each read moves the argument position;
    // inside one expression their order might not be guaranteed.
    auto from = dateKey(readDate(c.args));
    auto to = dateKey(readDate(c.args));
    if (type > 1) return result::BAD_PARAMETERS;
    // Both ends are included. A range whose start is after its end matches nothing and yields
    // NO_DATA.
    return rangeOf(c, [&](const ShiftRecord& s) { return dateKey(s.date) >= from && dateKey(s.date) <= to; });
}

std::uint8_t reportBySessions(CommandCall& c) {
    std::uint8_t type = c.args.u8();
    std::uint16_t from = c.args.u16();
    std::uint16_t to = c.args.u16();
    if (type > 1) return result::BAD_PARAMETERS;
    return rangeOf(c, [&](const ShiftRecord& s) { return s.session >= from && s.session <= to; });
}

std::uint8_t fiscalize(CommandCall& c) {
    FiscalizationRecord r;
    r.password = c.args.u32();
    r.rnm = c.args.unsignedOf(5);
    r.inn = c.args.unsignedOf(6);
    RegisterStatus& s = c.reg.status;
    Books& b = c.reg.books;
    // Both refusals come before the first change, so a rejected fiscalization leaves the register
    // as it was.
    if (b.shift.open) return result::SHIFT_OPENED;
    if (s.registrationsLeft == 0) return result::BAD_PARAMETERS;
    r.session = lastClosedShift(b);
    r.date = registerDate(c.reg);
    b.fiscalMemory.fiscalizations.push_back(r);
    // The two counters move together, which keeps their sum constant.
    ++s.registrations;
    --s.registrationsLeft;
    s.inn = r.inn;
    c.reg.model.taxPassword = r.password;
    c.answer.u8(s.registrations).u8(s.registrationsLeft).u16(r.session);
    writeDate(c.answer, r.date);
    return result::OK;
}

std::uint8_t fiscalizationParameters(CommandCall& c) {
    std::uint8_t n = c.args.u8();
    const auto& all = c.reg.books.fiscalMemory.fiscalizations;
    // Fiscalizations are numbered from 1. The widths written below match those fiscalize reads: 4,
    // 5 and 6 bytes.
    if (n < 1 || n > all.size()) return result::BAD_PARAMETERS;
    const FiscalizationRecord& r = all[n - 1];
    c.answer.u32(r.password).unsignedOf(r.rnm, 5).unsignedOf(r.inn, 6).u16(r.session);
    writeDate(c.answer, r.date);
    return result::OK;
}

// Serves 0x61 and 0x68. The reports here answer in a single call, so there is never one in
// progress to interrupt.
std::uint8_t nothingToDo(CommandCall&) { return result::OK; }

}  // namespace

void addMemoryCommands(CommandTable& table) {
    table.add({0x01, "dump request", Access::SysAdmin, dumpRequest});
    table.add({0x02, "dump next block", Access::SysAdmin, dumpNext});
    table.add({0x03, "dump interrupt", Access::SysAdmin, dumpInterrupt});
    table.add({0x61, "fiscal memory init", Access::NoPassword, nothingToDo});
    table.add({0x62, "fiscal memory record sums", Access::Admin, recordSums});
    table.add({0x63, "last fiscal memory record date", Access::Admin, lastRecordDate});
    // The filter accepts every shift, so the range runs from the first closed shift to the last,
    // or NO_DATA when there are none.
    table.add({0x64, "dates and sessions range", Access::Admin,
               [](CommandCall& c) { return rangeOf(c, [](const ShiftRecord&) { return true; }); }});
    table.add({0x65, "fiscalization", Access::SysAdmin, fiscalize});
    table.add({0x66, "fiscal report by dates", Access::Admin, reportByDates});
    table.add({0x67, "fiscal report by sessions", Access::Admin, reportBySessions});
    table.add({0x68, "interrupt full report", Access::Admin, nothingToDo});
    table.add({0x69, "fiscalization parameters", Access::Admin, fiscalizationParameters});
}

}  // namespace orvanta::emulator
