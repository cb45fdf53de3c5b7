// The device object's command runner on the register emulator: a barcode line refused because
// the shift needs opening is sent once more after the repair, and only once; any other
// refusal ends the run there.
#include <gtest/gtest.h>

#include "device/services/barcodes/barcode_renderer.hpp"
#include "tests/support/emulated_device.hpp"

namespace orvanta::test {
namespace {

constexpr std::uint16_t kBarcodeLine = 0xC5;
constexpr std::uint16_t kTextLine = 0x2F;
constexpr std::uint16_t kOpenShift = 0xE0;

class RunnerOn : public testing::TestWithParam<Road> {
protected:
    void SetUp() override {
        ASSERT_EQ(device->nativePrinter()->connect().result, 0);
        device->getDeviceProperties();
    }
    // A barcode with its text before and after: text, line, text.
    void print() {
        auto item = std::make_shared<barcodes::Barcode1D>();
        item->setData({'1', '2', '3'});
        item->setTextPosition(3);
        barcodes::BarcodeRenderer renderer(device.get());
        device->executeCommands({item}, renderer);
    }
    std::int32_t failureOf() {
        try {
            print();
        } catch (const BadCommandResultException& e) {
            return e.code();
        }
        return 0;
    }
    // What went out from the first barcode-run command on.
    std::vector<std::uint16_t> codesFrom(std::size_t first) {
        std::vector<std::uint16_t> codes;
        const auto requests = reg.requests();
        for (std::size_t i = first; i < requests.size(); ++i) codes.push_back(requests[i].code);
        return codes;
    }
    std::size_t requestCount() { return reg.requests().size(); }
    std::size_t executed(std::uint16_t code) {
        std::size_t n = 0;
        for (const auto& r : reg.requestsOf(code)) n += r.disposition == emu::Disposition::Executed;
        return n;
    }

    EmulatedDevice reg{GetParam().framing, GetParam().port};
    std::unique_ptr<ZelmorFiscalPrinter> device = reg.makeDevice();
};

TEST_P(RunnerOn, AWrongStorageStateOpensTheShiftAndTheLineGoesAgain) {
    const std::size_t first = requestCount();
    reg.control("fault result code=C5 value=2");
    EXPECT_EQ(failureOf(), 0);
    EXPECT_EQ(codesFrom(first), (std::vector<std::uint16_t>{kTextLine, kBarcodeLine, 0xFF01, kOpenShift, 0x10,
                                                            kBarcodeLine, kTextLine}));
    EXPECT_EQ(executed(kBarcodeLine), 1u);
}

TEST_P(RunnerOn, AnOldShiftIsRepairedTheSameWay) {
    ASSERT_EQ(device->nativePrinter()->openSession().result, 0);
    const std::size_t first = requestCount();
    reg.control("fault result code=C5 value=22");
    // The register opens the new shift (in a real one the old shift would be closed first).
    reg.control("fault answer code=E0 bytes=E0001E");
    EXPECT_EQ(failureOf(), 0);
    EXPECT_EQ(codesFrom(first),
              (std::vector<std::uint16_t>{kTextLine, kBarcodeLine, 0x10, kOpenShift, 0x10, kBarcodeLine, kTextLine}));
}

TEST_P(RunnerOn, TheSameRefusalAfterTheRepairFailsWithItsCode) {
    const std::size_t first = requestCount();
    reg.control("fault result code=C5 value=2 sticky");
    EXPECT_EQ(failureOf(), 2);
    // One repair, one more try, and the text after the line never goes.
    EXPECT_EQ(codesFrom(first),
              (std::vector<std::uint16_t>{kTextLine, kBarcodeLine, 0xFF01, kOpenShift, 0x10, kBarcodeLine}));
}

TEST_P(RunnerOn, AnotherRefusalFailsAtOnceAndSendsNothingAfterIt) {
    const std::size_t first = requestCount();
    reg.control("fault result code=C5 value=114");
    EXPECT_EQ(failureOf(), 114);
    EXPECT_EQ(codesFrom(first), (std::vector<std::uint16_t>{kTextLine, kBarcodeLine}));
}

TEST_P(RunnerOn, ARefusedTextLineFailsToo) {
    const std::size_t first = requestCount();
    reg.control("fault result code=2F value=88");
    EXPECT_EQ(failureOf(), 88);
    EXPECT_EQ(codesFrom(first), (std::vector<std::uint16_t>{kTextLine}));
}

TEST_P(RunnerOn, TheFacadeKeepsItsOwnPasswordAfterTheRun) {
    device->setPassword(1);
    device->nativePrinter()->setPassword(77);
    print();
    EXPECT_EQ(device->nativePrinter()->getPassword(), 77u);
    for (const auto& r : reg.requestsOf(kBarcodeLine)) EXPECT_EQ(r.password, 1u);
}

INSTANTIATE_TEST_SUITE_P(Framings, RunnerOn,
                         testing::Values(Road{"V1", emu::Framing::V1, Port::Tcp}, Road{"V2", emu::Framing::V2, Port::Tcp}),
                         roadName);

}  // namespace
}  // namespace orvanta::test
