// A one-dimensional barcode of any data and settings rendered for a register of any line
// width: either the commands (one line of exactly the register's width, texts around it as
// the position asks) or a failure with code -9, never a crash or an allocation past the line.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "device/protocol/exceptions.hpp"
#include "device/services/barcodes/barcode_renderer.hpp"
#include "fuzz/fuzz_check.hpp"
#include "tests/support/serializer_device_context.hpp"

namespace {

// A register that has told its model parameters and nothing else (no fonts: every text
// line fails with "unknown font").
class ModelOnly final : public orvanta::testing::SerializerDeviceContext {
public:
    explicit ModelOnly(std::uint8_t lineBytes) : properties_(parametersWith(lineBytes)) {}
    orvanta::DeviceProperties& getDeviceProperties() override { return properties_; }

private:
    static orvanta::GetDeviceModelWideCommandFields parametersWith(std::uint8_t lineBytes) {
        orvanta::GetDeviceModelWideCommandFields p;
        p.maxDrawLineWidth = lineBytes;
        return p;
    }
    orvanta::DeviceProperties properties_;
};

std::uint32_t take32(const std::uint8_t*& data, std::size_t& size) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4 && size > 0; ++i, ++data, --size) v |= std::uint32_t{*data} << (8 * i);
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return 0;
    const std::uint8_t lineBytes = data[0];
    const std::uint8_t type = data[1] % 8;
    const std::uint8_t alignment = data[2] % 4;
    const std::uint8_t textPosition = data[3] % 5;
    const bool reverse = (data[4] & 1) != 0;
    const std::uint32_t showText = data[4] >> 1 & 1;
    data += 5;
    size -= 5;
    const std::uint32_t scale = take32(data, size) % 8 == 7 ? 0xFFFFFFFFU : data[-1] % 5;
    const std::uint32_t linesHeight = take32(data, size);
    ModelOnly context(lineBytes);
    orvanta::barcodes::Barcode1D item;
    item.setType(type);
    item.setAlignment(alignment);
    item.setTextPosition(textPosition);
    item.setReverseBytes(reverse);
    item.setShowText(showText);
    item.setScale(scale);
    item.setLinesHeight(linesHeight);
    item.setData(std::vector<std::uint8_t>(data, data + size));
    orvanta::barcodes::BarcodeRenderer renderer(&context);
    try {
        item.renderWith(renderer);
    } catch (const orvanta::Exception& e) {
        FUZZ_CHECK(e.code() == -9);
        FUZZ_CHECK(renderer.commands().empty());
        return 0;
    }
    FUZZ_CHECK(textPosition == 0 || textPosition == 4);  // no font to print a text in
    FUZZ_CHECK(renderer.commands().size() == 1);
    const auto bytes = renderer.commands()[0]->toBytes(nullptr);
    // Code, password, repeat count, flags, then the line.
    FUZZ_CHECK(bytes.size() == 1 + 4 + 2 + 1 + std::size_t{lineBytes});
    return 0;
}
