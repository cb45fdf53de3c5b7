// A traced text or byte array longer than a trace line shows: as much of its trace text as
// leaves the line its end, then its size, never cut inside a character; a shorter one as it
// always was.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "classic/trace_text.hpp"
#include "tools/log/log_text.hpp"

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
    const std::string note = "... (" + std::to_string(longer.size()) + " bytes)";
    EXPECT_EQ(streamed(longer), whole + note);
    EXPECT_EQ(resultTraceText(longer), "`" + whole + note + "`");
}

TEST(TracedValueLimit, ATextIsLeftAsItIsForTheLineToShow) {
    // The line shows control bytes and what is no UTF-8 when it is written, as every line.
    const std::string text("a\r\nb\0\xFF", 6);
    EXPECT_EQ(streamed(text), text);
    EXPECT_EQ(resultTraceText(text), "`" + text + "`");
}

TEST(TracedValueLimit, ACutValueLeavesTheLineItsEndWithinALine) {
    // The member's name, the grave accents and the note of the largest size fit beside it.
    const std::string note = "... (18446744073709551615 bytes)";
    EXPECT_LE(std::string("Set_GetEKLZDepartmentReportInSessionsRange(``)").size() + kTracedValueLimit + note.size(),
              ventrix::kLogMessageLimit);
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
    EXPECT_EQ(resultTraceText(more),
              fitsText.substr(0, fitsText.size() - 1) + "... (" + std::to_string(more.size()) + " bytes)`");
}

}  // namespace
