/*
 * Exercises a byte stream laid over a vector: text fields, numbers, byte arrays, the position and
 * end marks, reset, and the record of secret ranges. A case typically wraps a Bytes vector, chains
 * calls on the stream, then checks both the stream and the vector, since the two share storage. A
 * stream over a filled vector starts at its end, so a case that reads data moves the position back
 * first. String limits stay in force across calls and also set how many bytes an array read takes.
 * The cases at the end check five- and six-byte numbers and trimming without a stream.
 */
#include "device/protocol/byte_stream.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "texts/language.hpp"
#include "texts/text_lookups.hpp"

namespace orvanta {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Turns the outcome of an action into one number to compare: the code of a thrown Exception, or 0
// when the action returns normally. An exception of another type is not caught here and fails the
// calling test.
template <class F>
std::int32_t codeOf(F&& action) {
    try {
        action();
    } catch (const Exception& e) {
        return e.code();
    }
    return 0;
}

// Starts from an empty vector, so the position is 0 and the result holds nothing but the one text
// field. `out` is declared before the stream that writes into it and therefore outlives it.
Bytes written(StringLimits limits, const std::string& text) {
    Bytes out;
    ByteStream stream(out);
    stream.setStringLimits(limits).writeString(text);
    return out;
}

TEST(ByteStream, TextFieldsAreCutToMaxAndPaddedToMin) {
    // The text part is the text length capped at max, and zeros then fill the field up to min.
    // With limits 40 and 100, a text of 10 gives 10 bytes and 30 zeros, and a text of 120 gives
    // 100 bytes and no zeros. A single argument, as in StringLimits(30), makes a field of exactly
    // 30.
    struct Case {
        StringLimits limits;
        std::size_t textLength;
        std::size_t textBytes;
        std::size_t zeroBytes;
    } cases[] = {
        {{40, 100}, 10, 10, 30},
        {{40, 100}, 120, 100, 0},
        {{0, 64}, 0, 0, 0},
        {StringLimits(30), 35, 30, 0},
        {StringLimits(30), 30, 30, 0},
        {StringLimits(30), 0, 0, 30},
    };
    for (const Case& c : cases) {
        std::string text;
        for (std::size_t i = 0; i < c.textLength; ++i) {
            // Letters cycle from A to Z, so no text byte is zero and the text cannot be confused
            // with the padding.
            text += static_cast<char>('A' + i % 26);
        }
        const Bytes out = written(c.limits, text);
        SCOPED_TRACE(std::to_string(c.limits.min) + "/" + std::to_string(c.limits.max) + " text " +
                     std::to_string(c.textLength));
        // Stops the test on a wrong size, because the iterators below step textBytes into `out`
        // and would leave a shorter vector.
        ASSERT_EQ(out.size(), c.textBytes + c.zeroBytes);
        EXPECT_EQ(std::string(out.begin(), out.begin() + c.textBytes), text.substr(0, c.textBytes));
        EXPECT_EQ(Bytes(out.begin() + c.textBytes, out.end()), Bytes(c.zeroBytes, 0));
    }
}

TEST(ByteStream, LimitsWithMaxBelowMinAreRefused) {
    // Max may equal min, which gives a fixed width, but may not be one less.
    EXPECT_EQ(codeOf([] { StringLimits(40, 39); }), -9);
    EXPECT_EQ(codeOf([] { StringLimits(40, 40); }), 0);
    try {
        StringLimits(1, 0);
    } catch (const OutOfRangeException& e) {
        EXPECT_STREQ(e.what(), "min string size must be less then max string size");
    }
}

TEST(ByteStream, NumbersTravelLeastSignificantByteFirst) {
    Bytes out;
    ByteStream stream(out);
    // The value 0x1234 leaves as 34 12. Amount5 is already a row of bytes and keeps its order, so
    // the whole chain writes 1 + 2 + 4 + 8 + 5 = 20 bytes.
    stream.writeValue(std::uint8_t{0xAB}).writeValue(std::uint16_t{0x1234}).writeValue(std::uint32_t{0x04030201});
    stream.writeValue(std::uint64_t{0x0807060504030201}).writeValue(Amount5{1, 2, 3, 4, 5});
    EXPECT_EQ(out, (Bytes{0xAB, 0x34, 0x12, 1, 2, 3, 4, 1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5}));

    // Writing left the position behind the last byte, and reads go on from the same position, so
    // it has to return to 0.
    stream.setPosition(ByteStream::Position(0));
    std::uint8_t u8 = 0;
    std::uint16_t u16 = 0;
    std::uint32_t u32 = 0;
    std::uint64_t u64 = 0;
    Amount5 amount{};
    stream.readValue(u8).readValue(u16).readValue(u32).readValue(u64).readValue(amount);
    EXPECT_EQ(u8, 0xAB);
    EXPECT_EQ(u16, 0x1234);
    EXPECT_EQ(u32, 0x04030201U);
    EXPECT_EQ(u64, 0x0807060504030201ULL);
    EXPECT_EQ(amount, (Amount5{1, 2, 3, 4, 5}));
    EXPECT_EQ(stream.remaining(), 0U);
}

TEST(ByteStream, ShortReadsFailWithMinus9AndMoveNothing) {
    Bytes data{1, 2, 3};
    ByteStream stream(data);
    stream.setPosition(ByteStream::Position(0));
    // Four bytes are asked of three. The 7 is a marker that a partly done read would overwrite.
    std::uint32_t value = 7;
    try {
        stream.readValue(value);
        FAIL() << "read past the end";
    } catch (const OutOfRangeException& e) {
        EXPECT_EQ(e.code(), -9);
        EXPECT_STREQ(e.what(), "ByteStream logical data size < buffer for output");
    }
    EXPECT_EQ(value, 7U);
    EXPECT_EQ(stream.position(), 0U);
    EXPECT_EQ(stream.size(), 3U);

    Bytes array{9};
    EXPECT_EQ(codeOf([&] { stream.setStringLimits(StringLimits(4)).readBytes(array); }), -9);
    EXPECT_EQ(array, Bytes{9});
    std::string text = "kept";
    // The limit of 4 set in the failed array read above still holds, so this asks for four bytes
    // too. The same shortage gives -11 for text but -9 for numbers and arrays.
    EXPECT_EQ(codeOf([&] { stream.readString(text); }), -11);
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(stream.position(), 0U);
}

TEST(ByteStream, ZeroCountsReadAndWriteNothing) {
    Bytes data{1, 2};
    ByteStream stream(data);
    stream.setPosition(ByteStream::Position(2));
    std::string text = "old";
    Bytes array;
    // The position is already at the end, so a count of zero has to succeed with no bytes left.
    // The text is still replaced: "old" becomes empty.
    stream.setStringLimits(StringLimits(0)).readString(text).readBytes(array).write({}).writeBytes({});
    EXPECT_EQ(text, "");
    EXPECT_TRUE(array.empty());
    EXPECT_EQ(stream.position(), 2U);
    EXPECT_EQ(stream.size(), 2U);
}

TEST(ByteStream, TextFieldStopsAtItsFirstZeroAndMovesByItsWidth) {
    Bytes data{'A', 'B', 'C', 0, 'X', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'Z'};
    ByteStream stream(data);
    stream.setPosition(ByteStream::Position(0));
    std::string text;
    // The 'X' behind the first zero is not part of the text, yet the position moves over all 16
    // bytes and lands on 'Z'.
    stream.setStringLimits(StringLimits(16)).readString(text);
    EXPECT_EQ(text, "ABC");
    EXPECT_EQ(stream.position(), 16U);
    // Takes what is left whatever the limits say, here one byte against a limit of 16, and
    // replaces the old text instead of adding to it.
    stream.readRestAsString(text);
    EXPECT_EQ(text, "Z");
}

TEST(ByteStream, ByteArrayFillsTheFirstPlacesOfTheVector) {
    Bytes data{1, 2, 3, 4};
    ByteStream stream(data);
    stream.setPosition(ByteStream::Position(0));
    Bytes shortVector{9};
    // The count comes from the limits, not from the vector. A vector of one place grows to two
    // here, while the vector of three below gets 3 and 4 and keeps its last 9.
    stream.setStringLimits(StringLimits(2)).readBytes(shortVector);
    EXPECT_EQ(shortVector, (Bytes{1, 2}));
    Bytes longVector{9, 9, 9};
    stream.readBytes(longVector);
    EXPECT_EQ(longVector, (Bytes{3, 4, 9}));
}

TEST(ByteStream, PositionAndEndNeverCross) {
    Bytes data{1, 2, 3, 4, 5};
    ByteStream stream(data);
    stream.setPosition(ByteStream::Position(2));
    EXPECT_EQ(codeOf([&] { stream.setPosition(ByteStream::Position(6)); }), -11);
    EXPECT_EQ(codeOf([&] { stream.setEnd(ByteStream::Position(1)); }), -11);
    // An end beyond the vector would let reads leave it.
    EXPECT_EQ(codeOf([&] { stream.setEnd(ByteStream::Position(6)); }), -11);
    EXPECT_EQ(stream.position(), 2U);
    EXPECT_EQ(stream.size(), 5U);

    // The vector still holds five bytes, but with the end at 3 and the position at 2 one byte is
    // readable, so a two-byte read fails.
    stream.setEnd(ByteStream::Position(3));
    std::uint16_t value = 0;
    EXPECT_EQ(codeOf([&] { stream.readValue(value); }), -9);
    // The end may come down to the position itself, but not below it. Bytes 0 and 1 then remain
    // readable and give 0x0201.
    stream.setEnd(ByteStream::Position(2)).setPosition(ByteStream::Position(0));
    stream.readValue(value);
    EXPECT_EQ(value, 0x0201);
    try {
        stream.setPosition(ByteStream::Position(3));
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "ByteStream data position > command end position");
    }
}

TEST(ByteStream, CallersVectorStartsReadAtItsEndAndGrowsOnWrite) {
    Bytes data(7, 0xEE);
    ByteStream stream(data);
    EXPECT_EQ(stream.position(), 7U);
    EXPECT_EQ(stream.size(), 7U);
    // The stream works on the caller's vector, not a copy, so writing at position 7 makes `data`
    // itself grow to 7 + 3 = 10.
    stream.write(Bytes{1, 2, 3});
    EXPECT_EQ(data.size(), 10U);
    EXPECT_EQ(&stream.buffer(), &data);
}

TEST(ByteStream, SizedStreamAfterResetWritesFromTheStart) {
    ByteStream stream(200);
    EXPECT_EQ(stream.size(), 200U);
    EXPECT_EQ(stream.position(), 200U);
    // A marker in the last byte shows later whether a reset touched the contents.
    stream.buffer()[199] = 0x55;
    stream.setStringLimits({3, 5});
    // Sets size, position and limits to zero but keeps the 200 bytes of storage and what they
    // hold. From here on stream.size() and buffer().size() differ.
    stream.reset(false);
    EXPECT_EQ(stream.size(), 0U);
    EXPECT_EQ(stream.position(), 0U);
    EXPECT_EQ(stream.minStringSize(), 0U);
    EXPECT_EQ(stream.maxStringSize(), 0U);
    EXPECT_EQ(stream.buffer().size(), 200U);
    stream.writeValue(std::uint8_t{0x13});
    EXPECT_EQ(stream.buffer()[0], 0x13);
    EXPECT_EQ(stream.buffer()[199], 0x55);
    stream.reset(true);
    EXPECT_EQ(stream.buffer(), Bytes(200, 0));
}

TEST(ByteStream, WritingItsOwnBytesSurvivesGrowth) {
    Bytes data{1, 2, 3};
    ByteStream stream(data);
    // The source is the very vector that has to grow. Growth can move its storage, so the bytes
    // must not be read through the old address afterwards.
    stream.write(stream.buffer());
    EXPECT_EQ(data, (Bytes{1, 2, 3, 1, 2, 3}));
}

TEST(ByteStream, SecretBytesAreRecordedWhereTheyLie) {
    Bytes out;
    ByteStream stream(out);
    stream.writeValue(std::uint8_t{0x13}).writeSecret(Bytes{1, 2, 3, 4}).writeValue(std::uint8_t{9});
    ASSERT_EQ(stream.secretRanges().size(), 1U);
    EXPECT_EQ(stream.secretRanges()[0].offset, 1U);
    EXPECT_EQ(stream.secretRanges()[0].size, 4U);
    // The ranges have to go with the data they describe, otherwise new bytes written at offsets 1
    // to 4 would still count as secret.
    stream.reset(false);
    EXPECT_TRUE(stream.secretRanges().empty());
}

TEST(ByteStream, ManySecretsAreAllRecordedInOrder) {
    Bytes out;
    ByteStream stream(out);
    // One open byte stands before each secret, and secret number i is i bytes long. The offsets
    // therefore run 1, 3, 6, 10, each being the last offset plus the last size plus one.
    for (std::uint8_t i = 1; i <= 7; ++i) stream.writeValue(std::uint8_t{0}).writeSecret(Bytes(i, 0xAA));
    const auto ranges = stream.secretRanges();
    ASSERT_EQ(ranges.size(), 7U);
    std::uint32_t offset = 0;
    for (std::uint32_t i = 0; i < 7; ++i) {
        offset += 1;
        EXPECT_EQ(ranges[i].offset, offset) << i;
        EXPECT_EQ(ranges[i].size, i + 1) << i;
        offset += i + 1;
    }
    stream.reset(false);
    EXPECT_TRUE(stream.secretRanges().empty());
    stream.writeSecret(Bytes{1});
    EXPECT_EQ(stream.secretRanges().size(), 1U);
}

TEST(WireNumbers, FiveAndSixByteValuesAreCheckedNeverCut) {
    EXPECT_EQ(toWireNumber<5>(0x0504030201ULL), (Amount5{1, 2, 3, 4, 5}));
    EXPECT_EQ(toWireNumber<5>(0xFFFFFFFFFFULL), (Amount5{0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(toWireNumber<6>(0xFFFFFFFFFFFFULL), (Number6{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(fromWireNumber(Amount5{1, 2, 3, 4, 5}), 0x0504030201ULL);
    try {
        // The value is 2 to the power 40, the first that needs a sixth byte. Cut to five bytes it
        // would turn into 0 without notice.
        toWireNumber<5>(0x10000000000ULL);
        FAIL() << "a 41-bit value fit into 5 bytes";
    } catch (const OutOfRangeException& e) {
        EXPECT_EQ(e.code(), -9);
        EXPECT_STREQ(e.what(), errorText(-9, currentLanguage()));
    }
    EXPECT_EQ(codeOf([] { toWireNumber<6>(0x1000000000000ULL); }), -9);
    EXPECT_EQ(codeOf([] { toWireNumber<6>(~0ULL); }), -9);
}

TEST(Trim, RemovesEveryKindOfWhiteSpaceOnOneSide) {
    // Holds six kinds of white space in front and a different mix behind, so each trim shows that
    // it leaves the other side and the inner space alone.
    std::string left = " \t\n\v\f\rA B \r\n";
    std::string right = left;
    trimLeft(left);
    trimRight(right);
    EXPECT_EQ(left, "A B \r\n");
    EXPECT_EQ(right, " \t\n\v\f\rA B");
    std::string blank = "   ";
    // With no other character to stop at, trimming has to run through the whole text and leave it
    // empty.
    trimRight(blank);
    EXPECT_EQ(blank, "");
}

}  // namespace
}  // namespace orvanta
