#pragma once
// The "service/status" document: five queries of the fiscal storage whose answers make one
// status result.
#include <cstdint>
#include <string>

#include "dapi/doc_command.hpp"
#include "device/protocol/device_dates.hpp"

namespace orvanta::dapi {

struct document;

// A register date-time {YY, MM, DD, hh, mm} of the host's local time, written as the UTC
// instant YYYY-MM-DDTHH:MM:SS; "" when the bytes are all zero or name no calendar moment
// (the conversion would move them into another day or year).
std::string fsTimeText(const FsDateTime& dateTime);
// A register date {YY, MM, DD} at 00:00:00 local time, the same way.
std::string fsDateText(const FsDate& date);

class fs_status_status final
    : public doc_command<TemplatePasswordCommand<0xFF01, GetFsStatusCommandFields>> {
public:
    using doc_command::doc_command;
    void fillStatusResult(status_result& result) const override;
};

class fs_status_ofd_exchange final
    : public doc_command<TemplatePasswordCommand<0xFF39, GetInfoExchangeStatusCommandFields>> {
public:
    using doc_command::doc_command;
    void fillStatusResult(status_result& result) const override;
};

class fs_status_km_exchange final : public doc_command<GetMarkingItemsNotificationsExchangeStateCommand> {
public:
    using doc_command::doc_command;
    void fillStatusResult(status_result& result) const override;
};

class fs_status_fs_version final
    : public doc_command<TemplatePasswordCommand<0xFF04, GetFsVersionInfoCommandFields>> {
public:
    using doc_command::doc_command;
    void fillStatusResult(status_result& result) const override;
};

class fs_status_fs_eol final : public doc_command<TemplatePasswordCommand<0xFF03, GetFsDurationCommandFields>> {
public:
    using doc_command::doc_command;
    void fillStatusResult(status_result& result) const override;
};

// Appends the five queries with the document's password; returns 0.
std::int32_t buildStatusCommands(document& doc);

}  // namespace orvanta::dapi
