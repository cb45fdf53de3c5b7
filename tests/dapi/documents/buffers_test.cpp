// Every entry point that writes: a buffer of exactly the text's length is enough and gets no
// NUL; one byte less gives 5 with the buffer untouched, what the call changed stays, and the
// text can be had afterwards.
#include <gtest/gtest.h>

#include <functional>

#include "tests/dapi/documents/open_document.hpp"

namespace orvanta::dapi::test {
namespace {

const StatusAnswers kStatus{};

struct WriterRow {
    std::string name;
    const char* path;
    std::function<void(OpenDocument&)> prepare;
    std::function<std::int32_t(OpenDocument&, std::uint32_t size)> write;
    std::int32_t code;  // what the call answers when the buffer is large enough
    // After the short call: what shows that its change stayed and the text can still be had.
    std::function<void(OpenDocument&, const std::string& text)> afterShort;
};

void PrintTo(const WriterRow& row, std::ostream* out) { *out << row.name; }

class Buffers : public testing::TestWithParam<WriterRow> {};

// A document's record stamps its creation and change to the second, so the same call on two
// documents made across a second's turn gives texts of one length that differ in those stamps.
// Any other text (a command's bytes) stays as it is.
std::string withoutStamps(const std::string& text) {
    boost::system::error_code failed;
    boost::json::value json = boost::json::parse(text, failed);
    if (failed) return text;
    if (auto* record = json.if_object()) {
        record->erase("created");
        record->erase("modified");
    }
    return boost::json::serialize(json);
}

TEST_P(Buffers, ExactlyTheLengthIsEnoughAndOneByteLessWritesNothing) {
    const WriterRow& row = GetParam();
    std::string full;
    {
        OpenDocument d(row.path);
        row.prepare(d);
        ASSERT_EQ(row.write(d, 2048), row.code);
        full = d.text;
        ASSERT_FALSE(full.empty());
    }
    const auto size = static_cast<std::uint32_t>(full.size());
    {
        OpenDocument d(row.path);
        row.prepare(d);
        ASSERT_EQ(row.write(d, size), row.code);
        EXPECT_EQ(d.length, size);
        EXPECT_EQ(d.buffer, d.text);  // not a byte more, no NUL
        EXPECT_EQ(withoutStamps(d.text), withoutStamps(full));
    }
    {
        OpenDocument d(row.path);
        row.prepare(d);
        d.length = 12345;
        ASSERT_EQ(row.write(d, size - 1), 5);
        EXPECT_EQ(d.buffer, std::string(size - 1, '#'));
        row.afterShort(d, full);
    }
}

const std::vector<Bytes> kAnswers = kStatus.bodies();

void nothing(OpenDocument&) {}
void parsed(OpenDocument& d) { ASSERT_EQ(d.parse(), 0); }
void answered(OpenDocument& d) { ASSERT_TRUE(d.answerAll(kAnswers)); }

// The document failed all the same: its record carries the error the short call could not write.
void recordHoldsTheError(OpenDocument& d, const std::string& text) {
    ASSERT_EQ(d.result(), 0);
    const auto record = boost::json::parse(d.text);
    EXPECT_EQ(record.at("status"), "error");
    EXPECT_EQ(record.at("error"), boost::json::parse(text));
}

INSTANTIATE_TEST_SUITE_P(
    EntryPoints, Buffers,
    testing::Values(
        WriterRow{"ParseError", "/api/v2.0/nowhere", nothing, [](OpenDocument& d, std::uint32_t s) { return d.parse(s); },
                  1, recordHoldsTheError},
        WriterRow{"Output", kStatusPath, parsed, [](OpenDocument& d, std::uint32_t s) { return d.output(2, s); }, 0,
                  [](OpenDocument& d, const std::string& text) {
                      ASSERT_EQ(d.output(2), 0);
                      EXPECT_EQ(d.text, text);
                  }},
        WriterRow{"InputAnswer", kStatusPath, parsed,
                  [](OpenDocument& d, std::uint32_t s) { return d.input(0, kAnswers[0], s); }, 0,
                  [](OpenDocument& d, const std::string& text) {
                      // The answer was taken: asking again gives the kept JSON.
                      ASSERT_EQ(d.input(0, answerOf(0xFF01, 0x7E)), 0);
                      EXPECT_EQ(d.text, text);
                  }},
        WriterRow{"InputFailure", kStatusPath, parsed,
                  [](OpenDocument& d, std::uint32_t s) { return d.input(1, answerOf(0xFF39, 0x01), s); }, 8,
                  recordHoldsTheError},
        WriterRow{"Result", kStatusPath, answered, [](OpenDocument& d, std::uint32_t s) { return d.result(s); }, 0,
                  [](OpenDocument& d, const std::string& text) {
                      ASSERT_EQ(d.result(), 0);
                      EXPECT_EQ(withoutStamps(d.text), withoutStamps(text));
                      EXPECT_EQ(boost::json::parse(d.text).at("status"), "done");
                  }}),
    [](const testing::TestParamInfo<WriterRow>& info) { return info.param.name; });

}  // namespace
}  // namespace orvanta::dapi::test
