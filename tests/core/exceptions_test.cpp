/*
 * Pins down the message texts of the two exception types and that both can be caught through the
 * standard exception bases. A user error starts with its code, except that code 99 shows the bare
 * text; a system error keeps its prefix even for 99.
 */
#include "core/exceptions.hpp"

#include <gtest/gtest.h>

namespace kiv {
namespace {

TEST(ExceptionTypes, ComposeTheirMessages) {
    EXPECT_STREQ(UserErrorException(99, "Please restart the program").what(), "Please restart the program");
    EXPECT_STREQ(UserErrorException(41, "docs folder missing").what(), "41: docs folder missing");
    EXPECT_STREQ(UserErrorException(0, "x").what(), "0: x");
    EXPECT_STREQ(SysErrorException(40, "Failed to write file Log.txt").what(),
                 "sys error 40: Failed to write file Log.txt");
    EXPECT_STREQ(SysErrorException(99, "x").what(), "sys error 99: x");
    // The largest 32-bit unsigned value: a code passed through a signed int would print as -1.
    EXPECT_STREQ(UserErrorException(4294967295u, "").what(), "4294967295: ");
}

TEST(ExceptionTypes, AreCaughtAsStandardRuntimeErrors) {
    try {
        throw UserErrorException(5, "folder cannot be emptied");
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "5: folder cannot be emptied");
    }
    try {
        throw SysErrorException(500, "server");
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "sys error 500: server");
    }
}

} // namespace
} // namespace kiv
