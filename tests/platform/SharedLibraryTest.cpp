/*
 * Loads a shared library by its soname, looks up a function by name and calls it, and checks that
 * a failed load or lookup throws PlatformError with the caller's text.
 */
#include "platform/SharedLibrary.h"
#include "platform/PlatformError.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

const QString failure = QStringLiteral("无法计算 SHA-256：OpenSSL 出错");

TEST(SharedLibrary, ResolvesAFunctionThatWorks)
{
    const SharedLibrary library("libc.so.6", failure);
    const auto length = library.function<decltype(std::strlen)>("strlen");
    EXPECT_EQ(length("安装"), std::strlen("安装"));
}

// A library or function that is missing ends in the caller's text, not in a crash on first call.
TEST(SharedLibrary, AMissingLibraryOrFunctionFailsWithTheGivenText)
{
    // Each case lacks one thing only: strlen is a real function in a missing library, while
    // libc.so.6 loads but has no such function.
    const struct {
        const char* soname;
        const char* function;
    } cases[] = { { "libmirva-missing.so.0", "strlen" }, { "libc.so.6", "mirva_missing_function" } };
    for (const auto& missing : cases) {
        SCOPED_TRACE(std::string(missing.soname) + " " + missing.function);
        try {
            const SharedLibrary library(missing.soname, failure);
            library.function<void()>(missing.function);
            // Reached only when neither the constructor nor the lookup threw; the function itself
            // is never called.
            ADD_FAILURE() << "no error";
        } catch (const PlatformError& error) {
            EXPECT_EQ(QString::fromUtf8(error.what()), failure);
        }
    }
}

} // namespace
