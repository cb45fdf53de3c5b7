#pragma once
// The closing command of a receipt document, which gives the check result its figures.
#include "dapi/doc_command.hpp"
#include "device/protocol/commands/fs_commands.hpp"

namespace orvanta::dapi {

class fs_close_check final : public doc_command<CloseFsCheckExCommand> {
public:
    using doc_command::doc_command;
    // "change" in rubles, "fp" the fiscal sign as base64 of its four bytes (least significant
    // first), and "number" the fiscal document number the storage gave the receipt.
    void fillCheckResult(check_result& result) const override;
};

// The standard base64 text of the four bytes of a fiscal sign, least significant byte first.
std::string fiscalSignText(std::uint32_t fiscalSign);

}  // namespace orvanta::dapi
