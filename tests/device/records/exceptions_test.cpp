/*
 * Checks the codes, messages and inheritance of the protocol exceptions, and that throwIfFailed
 * turns a failed answer into one of them. Exception is the common base, and OutOfRangeException is
 * also a BadCommandResultException, while LogicException is not. A message not given by the
 * thrower is looked up by code in the language of the process. To try both languages, one test
 * starts a disabled partner test in a child process with its own environment.
 */
#include "device/protocol/exceptions.hpp"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "device/protocol/base_response.hpp"
#include "tests/support/subprocess.hpp"
#include "texts/language.hpp"
#include "texts/text_lookups.hpp"

namespace orvanta {
namespace {

TEST(Exceptions, CommandResultCarriesTheTextOfItsCode) {
    // The code 0x33 is 51 in decimal, the number under which the text is looked up.
    const BadCommandResultException e(0x33);
    EXPECT_EQ(e.code(), 51);
    EXPECT_STREQ(e.what(), errorText(51, currentLanguage()));
    const BadCommandResultException own(-1, "Call FNBeginReadArchive first");
    EXPECT_EQ(own.code(), -1);
    EXPECT_STREQ(own.what(), "Call FNBeginReadArchive first");
}

// The text follows the process's language, which is decided once: each language runs in a
// process of its own.
TEST(Exceptions, TextIsInTheLanguageOfTheProcess) {
    for (const char* language : {"en", "ru"}) {
        SCOPED_TRACE(language);
        // The child test is started by its full name, and its language and the expected one both
        // arrive through the environment.
        const auto child = testsupport::runChildTest("Exceptions.DISABLED_ChildTextMatchesItsLanguage",
                                                     {{"ORVANTA_LANG", language}, {"EXPECTED_LANGUAGE", language},
                                                      {"ORVANTA_LOG_PATH", "/dev/null"}});
        EXPECT_TRUE(child.childTestPassed()) << child.describe();
    }
}

// The DISABLED_ prefix keeps this out of an ordinary run. It needs EXPECTED_LANGUAGE to be set,
// because a std::string cannot be built from the null that getenv would otherwise return.
TEST(Exceptions, DISABLED_ChildTextMatchesItsLanguage) {
    const Language expected = std::string(std::getenv("EXPECTED_LANGUAGE")) == "ru" ? kLanguageRussian : kLanguageEnglish;
    EXPECT_EQ(currentLanguage(), expected);
    EXPECT_STREQ(BadCommandResultException(51).what(), errorText(51, expected));
    // If both languages had the same text, the comparison above could not tell them apart.
    EXPECT_STRNE(errorText(51, kLanguageEnglish), errorText(51, kLanguageRussian));
}

TEST(Exceptions, OutOfRangeIsACommandResultWithMinus9) {
    try {
        throw OutOfRangeException("too wide");
    } catch (const BadCommandResultException& e) {
        EXPECT_EQ(e.code(), -9);
        EXPECT_STREQ(e.what(), "too wide");
    }
}

TEST(Exceptions, LogicExceptionIsNotACommandResult) {
    bool caughtAsCommandResult = false;
    bool caughtAsException = false;
    try {
        try {
            // The inner handler must let this pass, so that the outer one sees it as a plain
            // Exception with its code intact.
            throw LogicException(-8, "no tag information");
        } catch (const BadCommandResultException&) {
            caughtAsCommandResult = true;
        }
    } catch (const Exception& e) {
        caughtAsException = true;
        EXPECT_EQ(e.code(), -8);
        EXPECT_STREQ(e.what(), "no tag information");
    }
    EXPECT_FALSE(caughtAsCommandResult);
    EXPECT_TRUE(caughtAsException);
}

TEST(Exceptions, CopiesKeepCodeAndMessage) {
    const BadCommandResultException original(-11, "answer to another command");
    const BadCommandResultException copy(original);  // NOLINT(performance-unnecessary-copy-initialization)
    EXPECT_EQ(copy.code(), original.code());
    EXPECT_STREQ(copy.what(), original.what());
    try {
        try {
            throw OutOfRangeException("first");
        } catch (const OutOfRangeException& e) {
            // The copy is thrown after being made from the caught object, so it must carry its own
            // message or share one that stays alive.
            OutOfRangeException again(e);
            throw again;
        }
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "first");
    }
}

TEST(Exceptions, ThrowIfFailedThrowsTheResult) {
    BaseResponse answer;
    answer.result = 0;
    EXPECT_NO_THROW(throwIfFailed(answer));
    // A result of 0 passes without an exception. Another value becomes the exception's code, and
    // the message is the text for that code.
    answer.result = -1;
    try {
        throwIfFailed(answer);
        FAIL() << "a failed answer passed";
    } catch (const BadCommandResultException& e) {
        EXPECT_EQ(e.code(), -1);
        EXPECT_STREQ(e.what(), errorText(-1, currentLanguage()));
    }
}

}  // namespace
}  // namespace orvanta
