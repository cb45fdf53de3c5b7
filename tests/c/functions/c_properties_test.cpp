// The C getters and setters through the public C header: the buffer rules of the text and byte
// getters against a sentinel-filled buffer, the length rules of the setters, scalar extremes,
// every standard settable property through its two C functions, a handle without an object,
// and a setter whose member fails.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bindings/c/classic_interface_c.h"
#include "tests/support/log_lines.hpp"
#include "tests/support/loopback.hpp"
#include "tests/support/property_values.hpp"

namespace {

static const bool caught = testsupport::LogLines::catchAll();

using Bytes = std::vector<std::uint8_t>;

constexpr char kSentinel = '#';
// Four bytes more than any capacity given, so that a write past it shows.
constexpr std::size_t kBufferSize = 32;

class CHandle : public ::testing::Test {
protected:
    CHandle() { testsupport::LogLines::clear(); }
    ~CHandle() override { c_classic_deinit(handle); }

    // The buffer after a text getter of StringForPrinting, as text of kBufferSize bytes.
    std::string textAfterGet(std::size_t capacity, std::size_t& result) {
        std::string buffer(kBufferSize, kSentinel);
        result = Get_StringForPrinting(handle, buffer.data(), capacity);
        return buffer;
    }
    std::string storedText() {
        std::string value(Get_StringForPrinting(handle, nullptr, 0) + 1, kSentinel);
        value.resize(Get_StringForPrinting(handle, value.data(), value.size()));
        return value;
    }
    Bytes storedBytes() {
        Bytes value(Get_AuthData(handle, nullptr, 0));
        EXPECT_EQ(Get_AuthData(handle, value.data(), value.size()), value.size());
        return value;
    }

    void** handle = c_classic_init("c");
};

// Expected buffers: the value's bytes as written, then the sentinel up to kBufferSize.
std::string filled(const std::string& written) { return written + std::string(kBufferSize - written.size(), kSentinel); }

struct TextGet {
    std::string value;
    std::size_t capacity;
    std::string written;
};

TEST_F(CHandle, ATextGetterWritesWithinItsCapacityAndReturnsTheWholeLength) {
    using namespace std::string_literals;
    const std::string cyrillic = "\xD0\x9A\xD0\xB0\xD1\x81\xD1\x81\xD0\xB0";  // 5 letters, 10 bytes
    const TextGet table[] = {
        {"abc", 0, ""},
        {"abc", 1, "\0"s},
        {"abc", 3, "ab\0"s},
        {"abc", 4, "abc\0"s},
        {"abc", 10, "abc\0"s},
        {"", 0, ""},
        {"", 1, "\0"s},
        {"", 5, "\0"s},
        {"a\0b"s, 8, "a\0b\0"s},
        {cyrillic, 10, cyrillic.substr(0, 9) + "\0"s},  // cut inside the last letter, as bytes
        {cyrillic, 11, cyrillic + "\0"s},
    };
    for (const auto& row : table) {
        Set_StringForPrinting(handle, row.value.data(), static_cast<int>(row.value.size()));
        std::size_t result = 0;
        EXPECT_EQ(textAfterGet(row.capacity, result), filled(row.written)) << row.value.size() << " bytes, capacity " << row.capacity;
        EXPECT_EQ(result, row.value.size());
    }
    // A null buffer counts as capacity 0, whatever capacity comes with it.
    Set_StringForPrinting(handle, "abc", -1);
    EXPECT_EQ(Get_StringForPrinting(handle, nullptr, 0), 3u);
    EXPECT_EQ(Get_StringForPrinting(handle, nullptr, 64), 3u);
}

struct BytesGet {
    Bytes value;
    std::size_t capacity;
    std::size_t written;
};

TEST_F(CHandle, AByteGetterWritesAtMostItsCapacityAndNoTerminator) {
    const Bytes five{0x00, 0xFF, 0x7F, 0x80, 0x01};
    const BytesGet table[] = {{five, 0, 0}, {five, 3, 3}, {five, 5, 5}, {five, 8, 5}, {{}, 0, 0}, {{}, 8, 0}};
    for (const auto& row : table) {
        Set_AuthData(handle, row.value.data(), row.value.size());
        Bytes buffer(kBufferSize, 0xA5);
        EXPECT_EQ(Get_AuthData(handle, buffer.data(), row.capacity), row.value.size());
        Bytes expected(row.value.begin(), row.value.begin() + static_cast<std::ptrdiff_t>(row.written));
        expected.resize(kBufferSize, 0xA5);
        EXPECT_EQ(buffer, expected) << row.value.size() << " bytes, capacity " << row.capacity;
    }
    Set_AuthData(handle, five.data(), five.size());
    EXPECT_EQ(Get_AuthData(handle, nullptr, 8), 5u);
}

struct TextSet {
    const char* text;
    int length;
    std::string stored;  // "keep": the value before stays
};

TEST_F(CHandle, ATextSetterTakesTheLengthOrTheTextUpToItsNul) {
    using namespace std::string_literals;
    const TextSet table[] = {
        {"abc", -1, "abc"},
        {"abc", 2, "ab"},
        {"abc", 0, ""},
        {nullptr, 0, ""},
        {"a\0b", 3, "a\0b"s},
        {"a\0b", -1, "a"},
        {"\0", -1, ""},
        {"\0", 1, "\0"s},
        {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", -1, "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
        {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", 4, "\xD0\x9F\xD1\x80"},
        // Refused: the value stays, and the one error line names the function.
        {"abc", -2, "keep"},
        {"abc", -2147483647 - 1, "keep"},
        {nullptr, 5, "keep"},
        {nullptr, -1, "keep"},
    };
    for (const auto& row : table) {
        Set_StringForPrinting(handle, "keep", -1);
        testsupport::LogLines::clear();
        Set_StringForPrinting(handle, row.text, row.length);
        EXPECT_EQ(storedText(), row.stored) << "length " << row.length;
        EXPECT_EQ(testsupport::LogLines::startingWith("Set_StringForPrinting: ").size(), row.stored == "keep" ? 1u : 0u)
            << "length " << row.length;
    }
}

TEST_F(CHandle, AByteSetterTakesExactlyItsLength) {
    const std::uint8_t five[] = {1, 2, 3, 4, 5};
    const Bytes before{9, 9};
    struct Row {
        const std::uint8_t* data;
        std::size_t length;
        Bytes stored;
    } const table[] = {{five, 5, {1, 2, 3, 4, 5}}, {five, 3, {1, 2, 3}}, {five, 0, {}}, {nullptr, 0, {}}, {nullptr, 5, before}};
    for (const auto& row : table) {
        Set_AuthData(handle, before.data(), before.size());
        Set_AuthData(handle, row.data, row.length);
        EXPECT_EQ(storedBytes(), row.stored) << "length " << row.length;
    }
}

TEST_F(CHandle, ScalarsCrossAtTheirFullWidth) {
    Set_DocumentNumber(handle, 4294967295u);
    EXPECT_EQ(Get_DocumentNumber(handle), 4294967295u);
    Set_CheckSum(handle, 18446744073709551615ull);
    EXPECT_EQ(Get_CheckSum(handle), 18446744073709551615ull);
    Set_Summ1(handle, -9223372036854775807ll - 1);
    EXPECT_EQ(Get_Summ1(handle), -9223372036854775807ll - 1);
    Set_Date(handle, -1);
    EXPECT_EQ(Get_Date(handle), -1);
    Set_Department(handle, -1);
    EXPECT_EQ(Get_Department(handle), -1);
    // An enumeration crosses as its number, also one that names no enumerator.
    Set_CodePage(handle, 77);
    EXPECT_EQ(Get_CodePage(handle), 77);

    // A bool is one byte holding 1 for true.
    Set_UseJournalRibbon(handle, true);
    const bool on = Get_UseJournalRibbon(handle);
    static_assert(sizeof on == 1);
    unsigned char byte = 0xFF;
    std::memcpy(&byte, &on, 1);
    EXPECT_EQ(byte, 1);
    Set_UseJournalRibbon(handle, false);
    EXPECT_FALSE(Get_UseJournalRibbon(handle));

    // A NaN keeps its payload bit for bit.
    const std::uint64_t nanBits = 0x7FF8000000000123ull;
    double nan = 0;
    std::memcpy(&nan, &nanBits, sizeof nan);
    Set_Quantity(handle, nan);
    const double back = Get_Quantity(handle);
    std::uint64_t backBits = 0;
    std::memcpy(&backBits, &back, sizeof back);
    EXPECT_EQ(backBits, nanBits);
    Set_Quantity(handle, -INFINITY);
    EXPECT_EQ(Get_Quantity(handle), -INFINITY);
}

// Every standard settable property with both C functions: a value other than its own in
// through the setter, the same value out through the getter.
template <class T>
std::function<std::string(void**, int)> roundTrip(T (*get)(void**), void (*set)(void**, T)) {
    return [=](void** handle, int i) {
        const T value = testsupport::distinctValue(get(handle), i);
        set(handle, value);
        return testsupport::valueText(value) == testsupport::valueText(get(handle)) ? "" : testsupport::valueText(get(handle));
    };
}
std::function<std::string(void**, int)> roundTrip(std::size_t (*get)(void**, char*, std::size_t),
                                                  void (*set)(void**, const char*, int)) {
    return [=](void** handle, int i) {
        const std::string value = "\xD0\x97\xD0\xBD\xD0\xB0\xD1\x87\xD0\xB5\xD0\xBD\xD0\xB8\xD0\xB5 " + std::to_string(i);
        set(handle, value.data(), static_cast<int>(value.size()));
        std::string back(get(handle, nullptr, 0) + 1, kSentinel);
        back.resize(get(handle, back.data(), back.size()));
        return back == value ? "" : back;
    };
}
std::function<std::string(void**, int)> roundTrip(std::size_t (*get)(void**, std::uint8_t*, std::size_t),
                                                  void (*set)(void**, const std::uint8_t*, std::size_t)) {
    return [=](void** handle, int i) {
        const Bytes value{0xA5, static_cast<std::uint8_t>(i), 0x00};
        set(handle, value.data(), value.size());
        Bytes back(get(handle, nullptr, 0));
        get(handle, back.data(), back.size());
        return back == value ? "" : testsupport::valueText(back);
    };
}

struct Row {
    const char* name;
    std::function<std::string(void**, int)> roundTrip;
};
// Only a standard setter with both C functions makes a row.
#define C_ROUND(setter, c, name) C_ROUND_##setter##_##c(name)
#define C_ROUND_std_get_set(name) Row{#name, roundTrip(&::Get_##name, &::Set_##name)},
#define C_ROUND_std_get(name)
#define C_ROUND_std_set(name)
#define C_ROUND_std_none(name)
#define C_ROUND_special_get_set(name)
#define C_ROUND_special_get(name)
#define C_ROUND_special_set(name)
#define C_ROUND_special_none(name)
#define C_ROUND_none_get_set(name)
#define C_ROUND_none_get(name)
#define C_ROUND_none_set(name)
#define C_ROUND_none_none(name)
#define ORVANTA_PROPERTY(name, record, storage, exposed, access, storedOnly, getter, setter, secret, jsonrpc, c) \
    C_ROUND(setter, c, name)
const std::vector<Row> kRows{
#include "catalogue/property_rows.inc"
};
#undef ORVANTA_PROPERTY

TEST_F(CHandle, EveryStandardSettablePropertyRoundTripsThroughItsCFunctions) {
    EXPECT_GT(kRows.size(), 400u);
    int i = 0;
    for (const auto& row : kRows) EXPECT_EQ(row.roundTrip(handle, ++i), "") << row.name;
}

// A handle whose cell holds no object calls nothing: an operation fails with -1, every other
// shape gives its zero and writes nothing.
TEST(CEmptyCell, EveryShapeFailsAndWritesNothing) {
    void* cell = nullptr;
    void** empty = &cell;
    EXPECT_EQ(Beep(empty), -1);
    EXPECT_EQ(Get_ResultCode(empty), 0);
    EXPECT_EQ(Get_DocumentNumber(empty), 0u);
    EXPECT_EQ(Get_Quantity(empty), 0.0);
    EXPECT_FALSE(Get_UseJournalRibbon(empty));
    EXPECT_FALSE(MethodSupported(empty));
    char text[8] = "#######";
    EXPECT_EQ(Get_ResultCodeDescription(empty, text, sizeof text), 0u);
    EXPECT_STREQ(text, "#######");
    std::uint8_t bytes[4] = {7, 7, 7, 7};
    EXPECT_EQ(Get_AuthData(empty, bytes, sizeof bytes), 0u);
    EXPECT_EQ(bytes[0], 7);
    Set_StringForPrinting(empty, "abc", -1);
    SetFieldMaxValue(empty, 1);
    setPropertyChangedCallback(empty, nullptr);
    EXPECT_EQ(cell, nullptr);

    // c_classic_deinit frees such a cell alone.
    void** alone = static_cast<void**>(std::malloc(sizeof(void*)));
    *alone = nullptr;
    c_classic_deinit(alone);
}

// The member's failure stays in the library as one error line; the process goes on.
TEST_F(CHandle, ASetterThatCannotConnectReturnsAfterItsErrorLine) {
    std::uint16_t closedPort = 0;
    {
        testsupport::LoopbackListener listener;
        closedPort = listener.port();
    }
    const std::string uri = "tcp://127.0.0.1:" + std::to_string(closedPort) + "?timeout=500";
    Set_ConnectionURI(handle, uri.c_str(), -1);
    Set_Connected(handle, true);
    EXPECT_EQ(testsupport::LogLines::startingWith("Set_Connected: ").size(), 1u);
    EXPECT_FALSE(Get_Connected(handle));
    EXPECT_EQ(AboutBox(handle), -12);
}

}  // namespace
