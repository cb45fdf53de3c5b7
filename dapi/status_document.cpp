/*
 * Asks the fiscal storage five questions and turns each decoded answer into one JSON part of a
 * shared status result. buildStatusCommands queues the queries on a document, and once a query has
 * its answer, its fillStatusResult sets its own optional member and touches no other, so the parts
 * can be filled in any order. Register dates go through a calendar check before they become text,
 * and storage texts are converted from cp1251 because JSON strings are UTF-8.
 */
#include "dapi/status_document.hpp"

#include <array>
#include <chrono>
#include <memory>

#include "dapi/document.hpp"
#include "tools/codepage/code_pages.hpp"

namespace orvanta::dapi {

namespace {

// The year byte counts from 2000. ok() knows month lengths and leap years: 24, 2, 29 passes, 23,
// 2, 29 does not, and all zeros fail because there is no month 0.
bool isCalendarDate(std::uint8_t yy, std::uint8_t mm, std::uint8_t dd) {
    using namespace std::chrono;
    return year_month_day{year{2000 + yy}, month{mm}, day{dd}}.ok();
}

constexpr std::array<const char*, 3> kKmExchangeStates{"idle", "read_started", "waiting_for_reply"};

// The state byte is the index into the table, so the order of the names is the mapping: 2 gives
// "waiting_for_reply", and 3 or more gives "unknown" instead of reading past the end.
const char* kmExchangeStateName(std::uint8_t state) {
    return state < kKmExchangeStates.size() ? kKmExchangeStates[state] : "unknown";
}

// Bits count from 0 at the low end: for the byte 0x05, bits 0 and 2 are true.
bool bit(std::uint8_t byte, int number) { return (byte >> number & 1) != 0; }

// Reads the password from the document at this moment, so it has to be set before the commands are
// built. The document's list owns the new command.
template <class Command>
void append(document& doc) {
    doc.commands.push_back(std::make_unique<Command>(doc.password()));
}

}  // namespace

std::string fsTimeText(const FsDateTime& t) {
    if (!isCalendarDate(t[0], t[1], t[2]) || t[3] > 23 || t[4] > 59) return "";
    return isoTimeText(fsDateTimeToTime(t));
}

std::string fsDateText(const FsDate& d) {
    if (!isCalendarDate(d[0], d[1], d[2])) return "";
    return isoTimeText(fsDateToTime(d));
}

void fs_status_status::fillStatusResult(status_result& result) const {
    const auto& a = answer();
    // The braces in std::int64_t{...} accept only widening, so a field that no longer fits fails
    // to compile instead of being cut.
    result.fs_status = boost::json::object{
        {"phase_of_life", std::int64_t{a.lifePhase}},
        {"current_document", std::int64_t{a.currentDocument}},
        {"day_opened", a.sessionState != 0},
        {"warning_flags", std::int64_t{a.warningFlags}},
        {"datetime", fsTimeText(a.dateTime)},
        {"serial_number", ventrix::cp1251ToUtf8(a.serialNumber)},
        {"last_document_number", std::int64_t{a.documentNumber}},
    };
}

// Spreads the low six bits of one status byte over six flags: 0x06 sets message_for_ofd and
// waiting_for_ofd_response and leaves the other four false.
void fs_status_ofd_exchange::fillStatusResult(status_result& result) const {
    const auto& a = answer();
    result.fs_ofd_exchange_status = boost::json::object{
        {"transport_connection_established", bit(a.exchangeStatus, 0)},
        {"message_for_ofd", bit(a.exchangeStatus, 1)},
        {"waiting_for_ofd_response", bit(a.exchangeStatus, 2)},
        {"command_from_ofd", bit(a.exchangeStatus, 3)},
        {"ofd_exchange_settings_changed", bit(a.exchangeStatus, 4)},
        {"waiting_for_command_response", bit(a.exchangeStatus, 5)},
        {"reading_message_state", a.messageState != 0},
        {"messages_for_ofd", std::int64_t{a.messageCount}},
        {"first_enqueued_document_number", std::int64_t{a.firstDocumentNumber}},
        {"first_enqueued_document_datetime", fsTimeText(a.firstDocumentDateTime)},
    };
}

void fs_status_km_exchange::fillStatusResult(status_result& result) const {
    const auto& a = answer();
    result.fs_km_exchange_status = boost::json::object{
        {"state", kmExchangeStateName(a.exchangeState)},
        {"notifications_in_queue", std::int64_t{a.notificationCount}},
        {"current_notification_number", std::int64_t{a.firstNotificationNumber}},
        {"current_notification_datetime", fsTimeText(a.firstNotificationDateTime)},
        {"notification_storage_fill_percent", std::int64_t{a.freeMemory}},
    };
}

void fs_status_fs_version::fillStatusResult(status_result& result) const {
    const auto& a = answer();
    result.fs_version = boost::json::object{
        {"text", ventrix::cp1251ToUtf8(a.softVersion)},
        {"type", a.softType == 0 ? "debug" : "production"},
    };
}

void fs_status_fs_eol::fillStatusResult(status_result& result) const {
    result.fs_end_of_life = boost::json::object{{"date", fsDateText(answer().validUntil)}};
}

std::int32_t buildStatusCommands(document& doc) {
    append<fs_status_status>(doc);
    append<fs_status_ofd_exchange>(doc);
    append<fs_status_km_exchange>(doc);
    append<fs_status_fs_version>(doc);
    append<fs_status_fs_eol>(doc);
    return 0;
}

}  // namespace orvanta::dapi
