// The status document end to end: its commands go to the emulated register over TCP through
// the command facade, in both framings, and its record shows the register's state. The times
// depend on the zone, so those runs happen in fresh processes with TZ pinned.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include <boost/json.hpp>

#include "dapi/api.hpp"
#include "device/protocol/device_dates.hpp"
#include "emulator/emulator.hpp"
#include "tests/support/dapi_register.hpp"
#include "tests/support/subprocess.hpp"

namespace {

namespace emu = orvanta::emulator;

constexpr const char* kStatusPath = "/api/v2.0/service/status";

// Every name other than "v2" selects V1, so a new framing needs its own branch here before a suite
// can name it.
emu::Framing framingNamed(const std::string& name) { return name == "v2" ? emu::Framing::V2 : emu::Framing::V1; }

// An emulated register and a facade connected to it over TCP.
class StatusOnTheRegister : public testsupport::DapiRegister {
public:
    using DapiRegister::DapiRegister;

    // Names the base explicitly: this overload hides the base's two-argument run, so an
    // unqualified call with arguments would not compile.
    testsupport::DapiRun run() { return DapiRegister::run(kStatusPath, ""); }

    // The record's result after a run that must end "done".
    boost::json::value result() {
        // The checks run from the outside in: the link, the parsing, the code of each command
        // input, the final code and only then the record's own status.
        const auto r = run();
        EXPECT_EQ(r.linkFailure, "");
        EXPECT_EQ(r.parseCode, 0);
        // One code per command input, five zeros for a complete query. The refused run further
        // down yields only four, the last of them 8.
        EXPECT_EQ(r.inputCodes, std::vector<std::int32_t>(5, 0));
        EXPECT_EQ(r.resultCode, 0);
        // The null becomes a JSON null, which callers stop on with ASSERT_TRUE(is_object()).
        // Parsing the record of a failed run could throw and bury the expectation that already
        // failed.
        if (r.resultCode != 0) return nullptr;
        const auto record = boost::json::parse(r.record);
        EXPECT_EQ(record.at("status"), "done");
        EXPECT_TRUE(record.at("error").is_null());
        return record.at("result");
    }
};

// What the pinned zones make of the register's local 2025-06-30 12:00 and of that day.
struct ZoneTimes {
    // A POSIX TZ string counts its offset westwards, so EAST-3 is three hours ahead of UTC. Local
    // 12:00 there is 09:00 UTC, and local midnight is 21:00 UTC of the day before, which is why
    // the date changes too.
    const char* zone;
    const char* noon;
    const char* midnight;
};
constexpr ZoneTimes kZones[] = {
    {"UTC", "2025-06-30T12:00:00", "2025-06-30T00:00:00"},
    {"EAST-3", "2025-06-30T09:00:00", "2025-06-29T21:00:00"},
};

// Reports an unexpected TZ as a failure but still returns an entry, so the caller has a valid
// reference and can run to its end.
const ZoneTimes& pinnedZone() {
    const char* tz = std::getenv("TZ");
    for (const auto& zone : kZones) {
        // The null test must come first, because building a std::string from a null pointer is
        // undefined.
        if (tz != nullptr && std::string(tz) == zone.zone) return zone;
    }
    ADD_FAILURE() << "TZ is not one of the pinned zones";
    return kZones[0];
}

// The register's clock now, as the status shows it: the minute of the host's clock.
bool isNowToTheMinute(const std::string& text) {
    const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    // Accepts the minute now running and the one before it. If the register answers at 12:00:59
    // and this check runs at 12:01:00, the shown 12:00 is still right. The remainder by 60 drops
    // the seconds.
    for (std::time_t minute : {now - now % 60, now - now % 60 - 60}) {
        if (text == orvanta::isoTimeText(minute)) return true;
    }
    return false;
}

// The DISABLED_ prefix keeps gtest from running this in the ordinary pass, where TZ and
// DAPI_FRAMING need not be set. StatusDocument starts it by its full name in a child process, so a
// rename here has to be repeated there.
TEST(StatusChild, DISABLED_ShowsTheRegistersState) {
    const ZoneTimes& zone = pinnedZone();
    // DAPI_FRAMING must be set, since its value goes straight into a std::string parameter and
    // getenv gives null for a missing variable.
    StatusOnTheRegister reg(framingNamed(std::getenv("DAPI_FRAMING")));

    // A fresh register: nothing queued, so the queue dates are empty; the shift is closed.
    auto fresh = reg.result();
    ASSERT_TRUE(fresh.is_object());
    EXPECT_EQ(fresh.at("fs_status").at("day_opened"), false);
    EXPECT_EQ(fresh.at("fs_ofd_exchange_status").at("first_enqueued_document_datetime"), "");
    EXPECT_EQ(fresh.at("fs_ofd_exchange_status").at("messages_for_ofd"), 0);
    EXPECT_EQ(fresh.at("fs_km_exchange_status").at("current_notification_datetime"), "");
    EXPECT_EQ(fresh.at("fs_km_exchange_status").at("state"), "idle");

    // Changes the running emulator's model between two queries over the same facade, so the second
    // result also shows that the status is read again and not kept from the first run.
    reg.emulator().model().with([](emu::RegisterState& s) {
        s.fs.phase = emu::FsPhase::PostFiscal;
        s.fs.sessionOpen = true;
        s.fs.serial = "9999078900054321";
        s.fs.softwareType = 0;
        // Dates in the model are year of the century, month, day, hour, minute: this is 2025-06-30
        // 00:00 in the register's local time.
        s.fs.validUntil = {25, 6, 30, 0, 0};
        emu::FsDocument waiting;
        waiting.number = 42;
        waiting.type = emu::fs_doc::RECEIPT;
        waiting.dateTime = {25, 6, 30, 12, 0};
        // The map key repeats the document's own number. This single entry is what the queue count
        // of 1 and the first number 42 below come from.
        s.fs.documents.emplace(waiting.number, waiting);
        s.fs.lastDocumentNumber = 42;
        // Notification 7, dated noon, with three bytes of content.
        s.fs.notifications.queue.push_back({7, {25, 6, 30, 12, 0}, {1, 2, 3}});
    });
    const auto result = reg.result();
    ASSERT_TRUE(result.is_object());
    const auto& fs = result.at("fs_status");
    EXPECT_EQ(fs.at("phase_of_life"), 7);
    EXPECT_EQ(fs.at("current_document"), 0);
    EXPECT_EQ(fs.at("day_opened"), true);
    EXPECT_EQ(fs.at("warning_flags"), 0);
    EXPECT_TRUE(isNowToTheMinute(std::string(fs.at("datetime").as_string()))) << fs.at("datetime");
    EXPECT_EQ(fs.at("serial_number"), "9999078900054321");
    EXPECT_EQ(fs.at("last_document_number"), 42);
    // The expiry date is shown as local midnight turned into UTC, so in EAST-3 it reads as 21:00
    // on 29 June.
    EXPECT_EQ(result.at("fs_end_of_life"), (boost::json::object{{"date", zone.midnight}}));
    // The version text keeps its padding: ten characters and six spaces make the 16 of the field.
    // Software type 0 is shown as "debug".
    EXPECT_EQ(result.at("fs_version"), (boost::json::object{{"text", "fn-emu 1.2      "}, {"type", "debug"}}));
    const auto& ofd = result.at("fs_ofd_exchange_status");
    EXPECT_EQ(ofd.at("message_for_ofd"), true);
    EXPECT_EQ(ofd.at("transport_connection_established"), false);
    EXPECT_EQ(ofd.at("messages_for_ofd"), 1);
    EXPECT_EQ(ofd.at("first_enqueued_document_number"), 42);
    EXPECT_EQ(ofd.at("first_enqueued_document_datetime"), zone.noon);
    // Comparing the whole object also fails on a missing or an extra key, which checks by key
    // would not notice for extras.
    EXPECT_EQ(result.at("fs_km_exchange_status"),
              (boost::json::object{{"state", "read_started"},
                                   {"notifications_in_queue", 1},
                                   {"current_notification_number", 7},
                                   {"current_notification_datetime", zone.noon},
                                   {"notification_storage_fill_percent", 99}}));

    // An exchange-status byte with bits 0, 1 and 5 set, as the register sends it.
    emu::Knob knob;
    knob.fault = emu::Fault::Answer;
    knob.code = 0xFF39;
    // Head FF 39 and result 00, then status 0x23 (binary 100011), message state 00, count 02 00 =
    // 2, document number 2A 00 00 00 = 42, and noon of 2025-06-30 as five bytes.
    knob.bytes = {0xFF, 0x39, 0x00, 0x23, 0x00, 0x02, 0x00, 0x2A, 0x00, 0x00, 0x00, 25, 6, 30, 12, 0};
    reg.emulator().faults().add(knob);
    const auto bits = reg.result();
    ASSERT_TRUE(bits.is_object());
    // The first six flags follow the bits of the status byte from 0 upwards, so 0x23 turns on the
    // first, second and sixth. The time is spliced in because it depends on the zone.
    EXPECT_EQ(bits.at("fs_ofd_exchange_status"), boost::json::parse(std::string(R"({
        "transport_connection_established":true,"message_for_ofd":true,"waiting_for_ofd_response":false,
        "command_from_ofd":false,"ofd_exchange_settings_changed":false,"waiting_for_command_response":true,
        "reading_message_state":false,"messages_for_ofd":2,"first_enqueued_document_number":42,
        "first_enqueued_document_datetime":")") + zone.noon + "\"}"));
}

struct Run {
    std::string framing;
    std::string zone;
};

class StatusDocument : public testing::TestWithParam<Run> {};

TEST_P(StatusDocument, ShowsTheRegistersStateInItsZone) {
    const auto run = testsupport::runChildTest("StatusChild.DISABLED_ShowsTheRegistersState",
                                               {{"TZ", GetParam().zone},
                                                {"DAPI_FRAMING", GetParam().framing},
                                                {"ORVANTA_LOG_PATH", "/dev/null"}});
    EXPECT_TRUE(run.childTestPassed()) << run.describe();
}

INSTANTIATE_TEST_SUITE_P(TcpFramings, StatusDocument,
                         testing::Values(Run{"v1", "UTC"}, Run{"v1", "EAST-3"}, Run{"v2", "UTC"}, Run{"v2", "EAST-3"}),
                         [](const testing::TestParamInfo<Run>& info) {
                             // Parameterised test names may hold only letters, digits and
                             // underscores, so the hyphen of EAST-3 has to go. The names come out
                             // as v1_utc or v2_east.
                             return info.param.framing + "_" + (info.param.zone == "UTC" ? "utc" : "east");
                         });

// No time appears in a refused record, so these runs need no pinned zone and stay in this process.
class StatusFailure : public testing::TestWithParam<std::string> {};

TEST_P(StatusFailure, ARefusedQueryLeavesOnlyTheError) {
    StatusOnTheRegister reg(framingNamed(GetParam()));
    emu::Knob knob;
    knob.fault = emu::Fault::Result;
    knob.code = 0xFF04;
    // 0x7E is the 126 that the description quotes.
    knob.value = 0x7E;
    knob.hasValue = true;
    reg.emulator().faults().add(knob);
    const auto r = reg.run();
    ASSERT_EQ(r.linkFailure, "");
    // The fourth input is the refused 0xFF04 query. The list ends there, so the fifth command of a
    // complete query is not sent after a refusal.
    EXPECT_EQ(r.inputCodes, (std::vector<std::int32_t>{0, 0, 0, 8}));
    // The run itself still ends with 0: a refused command is reported inside the record, as status
    // and error, not as a failure to deliver the record.
    ASSERT_EQ(r.resultCode, 0);
    const auto record = boost::json::parse(r.record);
    EXPECT_EQ(record.at("status"), "error");
    EXPECT_EQ(record.at("error").at("code"), 8);
    // Only the text up to the colon is compared, so the wording of the register's error message
    // can change freely.
    EXPECT_TRUE(std::string(record.at("error").at("description").as_string())
                    .starts_with("Command 0xff04 execution failed with error 126:"));
    EXPECT_TRUE(record.at("result").is_null());
}

INSTANTIATE_TEST_SUITE_P(TcpFramings, StatusFailure, testing::Values("v1", "v2"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
