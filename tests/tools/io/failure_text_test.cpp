/*
 * Checks the text made from an exception for the user: for a Boost system error, the step and the
 * system's message joined by a colon, or the message alone when no step was given; for other
 * exceptions, their own text unchanged.
 */
#include "tools/io/failure_text.hpp"

#include <cerrno>
#include <stdexcept>

#include <boost/assert/source_location.hpp>
#include <boost/system/system_error.hpp>
#include <gtest/gtest.h>

namespace {

using boost::system::error_code;
using boost::system::system_error;

TEST(FailureText, ASystemErrorReadsAsItsStepAndTheSystemsMessage) {
    static constexpr boost::source_location raisedHere = BOOST_CURRENT_LOCATION;
    // This code carries a source location, which Boost adds to what() along with the category and
    // number. The expected texts hold none of these, so failureText cannot simply return what().
    const error_code located(EISDIR, boost::system::system_category(), &raisedHere);
    const error_code plain(ECONNRESET, boost::system::system_category());
    struct Case {
        system_error failure;
        const char* text;
    };
    const Case cases[] = {
        {system_error(located, "open"), "open: Is a directory"},
        {system_error(located), "Is a directory"},
        {system_error(plain, "shutdown"), "shutdown: Connection reset by peer"},
        {system_error(EBADF, boost::system::system_category(), "fstat"), "fstat: Bad file descriptor"},
    };
    for (const auto& c : cases) EXPECT_EQ(ventrix::failureText(c.failure), c.text) << c.failure.what();
}

TEST(FailureText, AnyOtherExceptionKeepsItsOwnText) {
    EXPECT_EQ(ventrix::failureText(std::invalid_argument("invalid character_size value")),
              "invalid character_size value");
    // Brackets of its own are no library tail.
    EXPECT_EQ(ventrix::failureText(std::runtime_error("port x [busy]")), "port x [busy]");
}

}  // namespace
