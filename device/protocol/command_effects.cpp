#include "device/protocol/command_effects.hpp"

#include <algorithm>
#include <array>

namespace orvanta {

namespace {

// In ascending order. A service command (FE) is known by its sub-code. Commands that read step
// by step (a dump, a document handed out block by block) move the register's place in what they
// read, so they are not here.
constexpr std::array<std::uint16_t, 43> kReadingCommands{
    0x0F,    // long serial number
    0x10,    // short state
    0x11,    // state
    0x15,    // exchange settings
    0x1A,    // money register
    0x1B,    // operating register
    0x1F,    // table field
    0x26,    // font parameters
    0x2D,    // table structure
    0x2E,    // field structure
    0x62,    // sum of fiscal-memory records
    0x63,    // date of the last fiscal-memory record
    0x64,    // range of dates and shifts
    0x69,    // fiscalisation parameters
    0x6B,    // error text
    0x89,    // subtotal of the open receipt
    0xD0,    // printer state
    0xD1,    // short printer state
    0xF7,    // model parameters
    0xFC,    // device model
    0xFE0F,  // support of the update service
    0xFEEC,  // loader version
    0xFEF4,  // non-resettable totals
    0xFF01,  // storage state
    0xFF02,  // storage number
    0xFF03,  // storage validity
    0xFF04,  // storage version
    0xFF09,  // last fiscalisation results
    0xFF0A,  // find a fiscal document
    0xFF0E,  // a tag of a registration
    0xFF30,  // data waiting in the buffer
    0xFF31,  // a block of the buffer
    0xFF39,  // operator exchange state
    0xFF3C,  // operator ticket of a document
    0xFF3F,  // documents without a ticket
    0xFF40,  // shift parameters
    0xFF4C,  // fiscalisation results
    0xFF60,  // a fiscalisation parameter
    0xFF63,  // free storage memory
    0xFF68,  // notification exchange state
    0xFF70,  // marking-code state
    0xFF74,  // storage implementation
    0xFF75,  // size of the document under way
};

// The storage's side of the data operator's exchange: the start of writing the operator's
// answer and its blocks. In ascending order.
constexpr std::array<std::uint16_t, 2> kOperatorExchange{0xFF32, 0xFF33};

static_assert(std::is_sorted(kReadingCommands.begin(), kReadingCommands.end()));
static_assert(std::is_sorted(kOperatorExchange.begin(), kOperatorExchange.end()));

}  // namespace

std::uint16_t commandKeyOf(std::span<const std::uint8_t> request) noexcept {
    if (request.empty()) return 0;
    const std::uint8_t first = request[0];
    if (first != 0xFF && first != 0xFE) return first;
    if (request.size() < 2) return first == 0xFE ? first : 0;
    return static_cast<std::uint16_t>(first << 8 | request[1]);
}

bool onlyReads(std::uint16_t code) noexcept {
    return std::binary_search(kReadingCommands.begin(), kReadingCommands.end(), code);
}

bool movesTheApplicationOn(std::uint16_t code) noexcept {
    return !onlyReads(code) && !std::binary_search(kOperatorExchange.begin(), kOperatorExchange.end(), code);
}

}  // namespace orvanta
