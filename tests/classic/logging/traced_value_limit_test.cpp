// A traced text or byte array longer than a trace line shows: its first 64 KiB of trace text
// and then its size, never cut inside a character; a shorter one as it always was.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "classic/trace_text.hpp"

namespace {

// What a setter's entry line shows of the text.
std::string streamed(const std::string& text) {
    TraceBuffer out;
    appendArgumentText(out, text);
    return fmt::to_string(out);
}

TEST(TracedValueLimit, ATextIsShownUpToTheLimitThenItsSize) {
    const std::string whole(kTracedValueLimit, 'x');
    EXPECT_EQ(streamed(whole), whole);
    EXPECT_EQ(resultTraceText(whole), "`" + whole + "`");

    const std::string longer(kTracedValueLimit + 1, 'x');
    EXPECT_EQ(streamed(longer), whole + "... (65537 bytes)");
    EXPECT_EQ(resultTraceText(longer), "`" + whole + "... (65537 bytes)`");
}

TEST(TracedValueLimit, TheLimitCountsTheEscapedText) {
    // 20000 control bytes take four characters each.
    const std::string breaks(20000, '\n');
    std::string shown;
    while (shown.size() < kTracedValueLimit) shown += "\\x0A";
    shown.resize(kTracedValueLimit);
    EXPECT_EQ(streamed(breaks), shown + "... (20000 bytes)");
}

TEST(TracedValueLimit, ACutFallsBeforeACharacterNotInsideIt) {
    // One byte, then two-byte letters: the limit falls on the second byte of a letter.
    std::string text = "x";
    while (text.size() < kTracedValueLimit + 100) text += "я";
    const std::string shown = streamed(text);
    EXPECT_EQ(shown, text.substr(0, kTracedValueLimit - 1) + "... (" + std::to_string(text.size()) + " bytes)");
}

TEST(TracedValueLimit, BytesAreShownAsWholePairsUpToTheLimit) {
    const std::vector<std::uint8_t> fits((kTracedValueLimit + 1) / 3, 0xAB);
    const std::string fitsText = resultTraceText(fits);
    EXPECT_EQ(fitsText.size(), 3 * fits.size() - 1 + 2);
    EXPECT_EQ(fitsText.find("..."), std::string::npos);

    std::vector<std::uint8_t> more = fits;
    more.push_back(0xCD);
    EXPECT_EQ(resultTraceText(more), fitsText.substr(0, fitsText.size() - 1) + "... (21846 bytes)`");
}

}  // namespace
