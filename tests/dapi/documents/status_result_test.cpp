// The status result built from the five answers: members in order, bits, names, and dates
// that name no moment. Every date here is all zero or invalid, so no time zone is involved.
#include <gtest/gtest.h>

#include "tests/dapi/documents/open_document.hpp"

namespace orvanta::dapi::test {
namespace {

// Boost.JSON compares objects without regard to member order, so the order has to be checked
// separately through this list of keys. as_object throws when the value is not an object.
std::vector<std::string> keysOf(const boost::json::value& value) {
    std::vector<std::string> keys;
    for (const auto& member : value.as_object()) keys.emplace_back(member.key());
    return keys;
}

TEST(StatusResult, HoldsTheFivePartsInOrder) {
    StatusAnswers answers;
    answers.phase = 7;
    answers.currentDocument = 4;
    answers.shift = 1;
    answers.warnings = 0x05;
    // The literal is split because a hex escape takes in every hex digit that follows, so
    // "\xC1000123" would be read as one escape. The serial is 8 + 2 + 6 = 16 bytes, exactly the
    // field's width. 0xC0 and 0xC1 are the Windows-1251 letters А and Б, expected below in UTF-8.
    answers.serial = "99990789\xC0\xC1" "000123";
    // Above 2147483647, so a signed 32-bit reading would come out negative.
    answers.lastDocument = 4000000000u;
    answers.messages = 3;
    answers.firstDocument = 12;
    answers.readingState = 1;
    answers.kmState = 2;
    // Both bytes are in use (0x02, 0x01), so swapping them would show as 513.
    answers.notifications = 258;
    answers.notificationNumber = 9;
    answers.storageFill = 40;
    const auto result = statusResult(answers);
    EXPECT_EQ(keysOf(result), (std::vector<std::string>{"fs_status", "fs_end_of_life", "fs_version",
                                                        "fs_ofd_exchange_status", "fs_km_exchange_status"}));
    EXPECT_EQ(result.at("fs_status"), boost::json::parse(R"({"phase_of_life":7,"current_document":4,
        "day_opened":true,"warning_flags":5,"datetime":"","serial_number":"99990789АБ000123",
        "last_document_number":4000000000})"));
    // The equality above passes in any member order; this pins the order.
    EXPECT_EQ(keysOf(result.at("fs_status")),
              (std::vector<std::string>{"phase_of_life", "current_document", "day_opened", "warning_flags", "datetime",
                                        "serial_number", "last_document_number"}));
    EXPECT_EQ(result.at("fs_end_of_life"), boost::json::parse(R"({"date":""})"));
    // The six trailing spaces belong to the 16-byte field and are kept in the text.
    EXPECT_EQ(result.at("fs_version"), boost::json::parse(R"({"text":"fn-emu 1.2      ","type":"production"})"));
    // The exchange status byte is 0 here, so the six members taken from it are false, while
    // reading_message_state comes from the separate readingState byte.
    EXPECT_EQ(result.at("fs_ofd_exchange_status"), boost::json::parse(R"({"transport_connection_established":false,
        "message_for_ofd":false,"waiting_for_ofd_response":false,"command_from_ofd":false,
        "ofd_exchange_settings_changed":false,"waiting_for_command_response":false,"reading_message_state":true,
        "messages_for_ofd":3,"first_enqueued_document_number":12,"first_enqueued_document_datetime":""})"));
    EXPECT_EQ(result.at("fs_km_exchange_status"), boost::json::parse(R"({"state":"waiting_for_reply",
        "notifications_in_queue":258,"current_notification_number":9,"current_notification_datetime":"",
        "notification_storage_fill_percent":40})"));
}

TEST(StatusResult, EachExchangeBitHasItsMember) {
    // The position in this list is the bit number, so the order must not change.
    const std::vector<std::string> bits{"transport_connection_established", "message_for_ofd",
                                        "waiting_for_ofd_response",        "command_from_ofd",
                                        "ofd_exchange_settings_changed",   "waiting_for_command_response"};
    // 0x23 sets bits 0, 1 and 5, and 0x14 sets bits 2 and 4. 0x3F sets all six, and 0xC0 sets only
    // the two bits above them, which must leave every member false.
    for (std::uint8_t byte : {0x23, 0xC0, 0x3F, 0x14}) {
        StatusAnswers answers;
        answers.exchangeStatus = byte;
        const auto part = statusResult(answers).at("fs_ofd_exchange_status");
        for (std::size_t bit = 0; bit < bits.size(); ++bit) {
            EXPECT_EQ(part.at(bits[bit]).as_bool(), (byte >> bit & 1) != 0) << int{byte} << " " << bits[bit];
        }
    }
}

TEST(StatusResult, VersionTypeAndNotificationStateHaveNames) {
    // The first pair spells out its type so that the braced pairs after it can be converted to it.
    // 1 and 2 both expect "production", so the name does not depend on the value being exactly 1.
    for (auto [type, name] : {std::pair<std::uint8_t, const char*>{0, "debug"}, {1, "production"}, {2, "production"}}) {
        StatusAnswers answers;
        answers.versionType = type;
        EXPECT_EQ(statusResult(answers).at("fs_version").at("type"), name);
    }
    // 3 is the first value past the named states and 255 the largest a byte can hold; both fall
    // back to "unknown".
    for (auto [state, name] : {std::pair<std::uint8_t, const char*>{0, "idle"}, {1, "read_started"},
                               {2, "waiting_for_reply"}, {3, "unknown"}, {255, "unknown"}}) {
        StatusAnswers answers;
        answers.kmState = state;
        EXPECT_EQ(statusResult(answers).at("fs_km_exchange_status").at("state"), name);
    }
}

// The open case, with a shift of 1, is covered by HoldsTheFivePartsInOrder.
TEST(StatusResult, AShiftStateOfZeroIsAClosedDay) {
    StatusAnswers answers;
    answers.shift = 0;
    EXPECT_EQ(statusResult(answers).at("fs_status").at("day_opened"), false);
}

TEST(StatusResult, DatesNamingNoMomentAreEmpty) {
    // The bytes are year, month, day, hour and minute. After the all-zero row, each row breaks one
    // part: month 13, February 30, day 0, hour 24, minute 60.
    const std::vector<Bytes> noMoments{{0, 0, 0, 0, 0}, {25, 13, 1, 0, 0}, {25, 2, 30, 0, 0}, {25, 6, 0, 12, 0},
                                       {25, 6, 30, 24, 0}, {25, 6, 30, 12, 60}};
    for (const Bytes& moment : noMoments) {
        StatusAnswers answers;
        answers.fsDateTime = answers.firstDocumentDateTime = answers.notificationDateTime = moment;
        // The end of life takes only the date bytes, so a row whose fault lies in the time leaves
        // a real date here: {25, 6, 30, 24, 0} becomes {25, 6, 30}.
        answers.endOfLife = Bytes(moment.begin(), moment.begin() + 3);
        const auto result = statusResult(answers);
        EXPECT_EQ(result.at("fs_status").at("datetime"), "") << int{moment[1]};
        EXPECT_EQ(result.at("fs_ofd_exchange_status").at("first_enqueued_document_datetime"), "");
        EXPECT_EQ(result.at("fs_km_exchange_status").at("current_notification_datetime"), "");
        // The last two keep a valid date; their time alone is out of range.
        if (moment[3] < 24 && moment[4] < 60) {
            EXPECT_EQ(result.at("fs_end_of_life").at("date"), "");
        }
    }
}

}  // namespace
}  // namespace orvanta::dapi::test
