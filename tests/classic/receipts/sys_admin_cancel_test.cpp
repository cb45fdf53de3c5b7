// Cancelling the open receipt with whichever user's password the register takes: the users'
// passwords read from table 2, each lent for one cancel, and never shown in any log line.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/classic/receipts/request_bytes.hpp"
#include "tests/support/emulated_classic.hpp"
#include "tests/support/secret_leaks.hpp"
#include "tests/support/subprocess.hpp"
#include "texts/language.hpp"
#include "texts/text_lookups.hpp"

namespace orvanta::test {
namespace {

using Impl = classic_interface::Impl;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kReadTable = 0x1F;
constexpr std::uint16_t kCancel = 0x88;
// Users 1 to 3, of recognisable bytes the packet framing must stuff (8F, 9F), all within
// what the register's password field holds.
constexpr std::uint32_t kUserPasswords[] = {0x058F9F3C, 0x05E19F8F, 0x049F8F17};
constexpr std::uint32_t kOperatorPassword = 0x058F9F3C;


// A register whose users 1 to 3 have the passwords above, with a receipt open, and a device
// object that works as operator 1.
class SysAdminCancel {
public:
    explicit SysAdminCancel(emu::Framing framing) : classic(framing) {
        classic.emulator().model().with([](emu::RegisterState& s) {
            for (std::size_t i = 0; i < std::size(kUserPasswords); ++i) s.passwords.operators[i] = kUserPasswords[i];
        });
        auto& impl = classic.impl();
        impl.Quantity.store(1);
        impl.Price.store(100);
        impl.Department.store(1);
        EXPECT_EQ(classic.run("OpenSession", &Impl::OpenSession), 0);
        EXPECT_EQ(classic.run("Sale", &Impl::Sale), 0);
        impl.device->setPassword(kOperatorPassword);
        impl.productCodeSent = true;
    }

    bool receiptOpen() {
        return classic.emulator().model().with([](emu::RegisterState& s) { return s.books.receipt.has_value(); });
    }
    // The row of each table-2 read and the password of each cancel (a refusal the register was
    // made to give never looked at it, so it is read from the request), after `from` requests.
    std::vector<std::uint16_t> rowsRead(std::size_t from) {
        std::vector<std::uint16_t> rows;
        const auto all = classic.device().requests();
        for (std::size_t i = from; i < all.size(); ++i)
            if (all[i].code == kReadTable && all[i].request.size() >= 9 && all[i].request[5] == 2 && all[i].request[8] == 1)
                rows.push_back(static_cast<std::uint16_t>(all[i].request[6] | all[i].request[7] << 8));
        return rows;
    }
    std::vector<std::uint32_t> cancelPasswords(std::size_t from) {
        std::vector<std::uint32_t> passwords;
        const auto all = classic.device().requests();
        for (std::size_t i = from; i < all.size(); ++i)
            if (all[i].code == kCancel) passwords.push_back(requestPassword(all[i].request));
        return passwords;
    }

    EmulatedClassic classic;
};

void cancelsWithTheThirdUser(emu::Framing framing) {
    SCOPED_TRACE(emu::framingName(framing));
    SysAdminCancel bench(framing);
    auto& impl = bench.classic.impl();
    bench.classic.control("fault result code=88 value=79");
    bench.classic.control("fault result code=88 value=79");
    const auto from = bench.classic.device().requests().size();

    EXPECT_EQ(bench.classic.run("SysAdminCancelCheck", &Impl::SysAdminCancelCheck), 0);
    EXPECT_EQ(bench.rowsRead(from), (std::vector<std::uint16_t>{1, 2, 3}));
    // Compared without printing a value, so no failure message shows a password.
    const auto lent = bench.cancelPasswords(from);
    EXPECT_TRUE(lent == std::vector<std::uint32_t>(std::begin(kUserPasswords), std::end(kUserPasswords)));
    EXPECT_FALSE(bench.receiptOpen());
    EXPECT_FALSE(impl.productCodeSent);
    EXPECT_TRUE(impl.device->nativePrinter()->getPassword() == kOperatorPassword);

    const auto beforeBeep = bench.classic.device().requests().size();
    EXPECT_EQ(impl.runOperation("Beep", [&] { impl.updateOperatorNumber(impl.device->nativePrinter()->beep()); }), 0);
    const auto after = bench.classic.device().requests();
    ASSERT_EQ(after.size(), beforeBeep + 1);
    EXPECT_TRUE(after.back().password == kOperatorPassword);
}

TEST(SysAdminCancelCheck, DISABLED_ChildCancelsWithTheThirdUsersPassword) {
    for (const auto framing : {emu::Framing::V1, emu::Framing::V2}) cancelsWithTheThirdUser(framing);
}

// Every log flag on (the word unset): the byte trace, the exchange lines and the instance's
// lines, in a fresh process that logs to a file of its own.
TEST(SysAdminCancelCheck, TheFirstPasswordTheRegisterTakesCancelsAndNoLogLineShowsOne) {
    auto run = testsupport::runChildTestLogging("SysAdminCancelCheck.DISABLED_ChildCancelsWithTheThirdUsersPassword",
                                                testsupport::ProcessOptions{{"ORVANTA_LANG", "en"}});
    ASSERT_TRUE(run.process.childTestPassed()) << run.process.describe();
    ASSERT_NE(run.text.find("** ** ** **"), std::string::npos) << "the byte trace was on\n" << run.text.substr(0, 3000);
    EXPECT_EQ(testsupport::secretLeaks(run.text + run.process.out + run.process.err, kUserPasswords), "");
}

class SysAdminCancelRefused : public ::testing::TestWithParam<emu::Framing> {};

TEST_P(SysAdminCancelRefused, WhenEveryUserIsRefusedItEndsWithUnknownError) {
    SysAdminCancel bench(GetParam());
    auto& impl = bench.classic.impl();
    bench.classic.control("fault result code=88 sticky value=79");
    const auto from = bench.classic.device().requests().size();
    EXPECT_EQ(bench.classic.run("SysAdminCancelCheck", &Impl::SysAdminCancelCheck), -8);
    EXPECT_EQ(impl.ResultCodeDescription.get(), errorText(-8, currentLanguage()));
    EXPECT_EQ(bench.cancelPasswords(from).size(), 30u);
    EXPECT_EQ(bench.rowsRead(from).size(), 30u);
    EXPECT_TRUE(bench.receiptOpen());
    EXPECT_TRUE(impl.productCodeSent);
    EXPECT_TRUE(impl.device->nativePrinter()->getPassword() == kOperatorPassword);
}

TEST_P(SysAdminCancelRefused, AnyOtherCancelRefusalMovesOnToTheNextUser) {
    SysAdminCancel bench(GetParam());
    bench.classic.control("fault result code=88 value=115");
    const auto from = bench.classic.device().requests().size();
    EXPECT_EQ(bench.classic.run("SysAdminCancelCheck", &Impl::SysAdminCancelCheck), 0);
    EXPECT_EQ(bench.cancelPasswords(from).size(), 2u);
    EXPECT_FALSE(bench.receiptOpen());
}

TEST_P(SysAdminCancelRefused, ARefusedPasswordReadEndsItWithTheRegistersCode) {
    SysAdminCancel bench(GetParam());
    bench.classic.control("fault result code=1F value=115");
    const auto from = bench.classic.device().requests().size();
    EXPECT_EQ(bench.classic.run("SysAdminCancelCheck", &Impl::SysAdminCancelCheck), 115);
    EXPECT_TRUE(bench.cancelPasswords(from).empty());
    EXPECT_TRUE(bench.receiptOpen());
}

TEST_P(SysAdminCancelRefused, APasswordReadRefusedAs79MovesOnToTheNextUser) {
    SysAdminCancel bench(GetParam());
    bench.classic.control("fault result code=1F value=79");
    const auto from = bench.classic.device().requests().size();
    EXPECT_EQ(bench.classic.run("SysAdminCancelCheck", &Impl::SysAdminCancelCheck), 0);
    EXPECT_EQ(bench.cancelPasswords(from).size(), 1u);
    EXPECT_EQ(bench.rowsRead(from), (std::vector<std::uint16_t>{1, 2}));
}

INSTANTIATE_TEST_SUITE_P(Framings, SysAdminCancelRefused, ::testing::Values(emu::Framing::V1, emu::Framing::V2),
                         [](const auto& info) { return std::string(emu::framingName(info.param)); });

}  // namespace
}  // namespace orvanta::test
