// A working day of declarative documents on the emulated register, through the command facade
// over TCP in both framings and over the pseudo-terminal: the shift opened with a cashier,
// the status read, a sale, the shift closed; then the register's refusals.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include <boost/json.hpp>

#include "tests/support/dapi_register.hpp"

namespace {

namespace emu = orvanta::emulator;

constexpr const char* kOpenPath = "/api/v2.0/service/day/open";
constexpr const char* kClosePath = "/api/v2.0/service/day/close";
constexpr const char* kStatusPath = "/api/v2.0/service/status";
constexpr const char* kCheckPath = "/api/v2.0/operation/check";
constexpr const char* kDayResult = R"({"number":0,"fp":"","datetime":"","tlv":null,"day_number":0})";

struct Line {
    bool overPty;
    emu::Framing framing;
    const char* name;
};

// The register of a working day, and the runs that must end a given way.
class DayOnTheRegister {
public:
    explicit DayOnTheRegister(const Line& line) : register_(line.framing, line.overPty) {}

    // The record of a run that must end "done" after `commands` answers of 0.
    boost::json::value done(const char* path, const std::string& input, std::size_t commands) {
        const auto r = register_.run(path, input);
        EXPECT_EQ(r.linkFailure, "") << path;
        EXPECT_EQ(r.parseCode, 0) << path << ": " << r.parseText;
        EXPECT_EQ(r.inputCodes, std::vector<std::int32_t>(commands, 0))
            << path << ": " << (r.inputTexts.empty() ? "" : r.inputTexts.back());
        EXPECT_EQ(r.resultCode, 0) << path;
        if (r.resultCode != 0) return nullptr;
        auto record = boost::json::parse(r.record);
        EXPECT_EQ(record.at("status"), "done") << path << ": " << record;
        return record;
    }

    // The description of a run whose last command the register refused.
    std::string refused(const char* path, const std::string& input, std::size_t commands) {
        const auto r = register_.run(path, input);
        EXPECT_EQ(r.parseCode, 0) << r.parseText;
        std::vector<std::int32_t> codes(commands, 0);
        codes.back() = 8;
        EXPECT_EQ(r.inputCodes, codes);
        EXPECT_EQ(r.resultCode, 0);
        const auto record = boost::json::parse(r.record);
        EXPECT_EQ(record.at("status"), "error");
        EXPECT_EQ(record.at("error").at("code"), 8);
        EXPECT_TRUE(record.at("result").is_null());
        return std::string(record.at("error").at("description").as_string());
    }

    // The shift's state and number, and the name the register prints for the cashier.
    std::tuple<bool, std::uint16_t, std::string> shift() {
        return register_.emulator().model().with([](emu::RegisterState& s) {
            return std::tuple{s.books.shift.open, s.books.shift.number, s.settings.tables.text(2, 30, 2)};
        });
    }

private:
    testsupport::DapiRegister register_;
};

class WorkingDay : public testing::TestWithParam<Line> {};

TEST_P(WorkingDay, OpensReadsSellsAndCloses) {
    DayOnTheRegister reg(GetParam());
    const auto [wasOpen, number, stored] = reg.shift();
    ASSERT_FALSE(wasOpen);

    const auto opened = reg.done(kOpenPath, R"({"cashier": "Иванов", "__meta__": {"save_tlv": false}})", 2);
    ASSERT_TRUE(opened.is_object());
    EXPECT_EQ(boost::json::serialize(opened.at("result")), kDayResult);
    EXPECT_EQ(reg.shift(), std::tuple(true, number + 1, std::string("Иванов")));

    const auto status = reg.done(kStatusPath, "", 5);
    ASSERT_TRUE(status.is_object());
    EXPECT_EQ(status.at("result").at("fs_status").at("day_opened"), true) << status;

    const auto sale = reg.done(kCheckPath, R"({"operation_type": "in", "tax_system_type": 1, "total_cash": 10,
                                               "items": [{"name": "Milk", "price": 10, "quantity": 1}]})",
                               3);
    ASSERT_TRUE(sale.is_object());
    EXPECT_EQ(sale.at("result").at("change"), 0.0);

    const auto closed = reg.done(kClosePath, "{}", 1);
    ASSERT_TRUE(closed.is_object());
    EXPECT_EQ(boost::json::serialize(closed.at("result")), kDayResult);
    EXPECT_EQ(reg.shift(), std::tuple(false, number + 1, std::string("Иванов")));
}

TEST_P(WorkingDay, TheRegistersRefusalsEndWithEightAndChangeNothing) {
    DayOnTheRegister reg(GetParam());
    const auto [wasOpen, number, stored] = reg.shift();

    // A name longer than the register's field of 21 bytes: refused, the stored name stays.
    EXPECT_TRUE(reg.refused(kOpenPath, R"({"cashier": ")" + std::string(22, 'N') + R"("})", 1)
                    .starts_with("Command 0x1e execution failed with error 51:"));
    EXPECT_EQ(reg.shift(), std::tuple(false, number, stored));

    reg.done(kOpenPath, "{}", 1);
    EXPECT_TRUE(reg.refused(kOpenPath, "{}", 1).starts_with("Command 0xe0 execution failed with error 60:"));
    EXPECT_EQ(reg.shift(), std::tuple(true, number + 1, stored));

    EXPECT_TRUE(reg.refused(kOpenPath, R"({"cashier": "Петров"})", 2)
                    .starts_with("Command 0xe0 execution failed with error 60:"));
    // Only the name was written before the register refused the shift it already has.
    EXPECT_EQ(reg.shift(), std::tuple(true, number + 1, std::string("Петров")));
}

INSTANTIATE_TEST_SUITE_P(Lines, WorkingDay,
                         testing::Values(Line{false, emu::Framing::V1, "TcpV1"}, Line{false, emu::Framing::V2, "TcpV2"},
                                         Line{true, emu::Framing::V1, "PtyV1"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
