/*
 * Checks that literalURL percent-encodes the brackets and braces that curl would expand into
 * several URLs, and leaves the rest of the address alone.
 */
#include "base/LiteralURL.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

struct URLCase {
    const char* url;
    const char* literal;
};

void PrintTo(const URLCase& test, std::ostream* stream) { *stream << test.url; }

class LiteralURL : public testing::TestWithParam<URLCase> { };

TEST_P(LiteralURL, EncodesWhatCurlWouldExpand)
{
    EXPECT_EQ(literalURL(QString::fromUtf8(GetParam().url)), QString::fromUtf8(GetParam().literal));
}

// Unencoded, [1-99999] would mean 99999 requests to curl. The brackets of an IPv6 host stay, as
// they belong to the address, and an existing %5B is not encoded again to %255B.
INSTANTIATE_TEST_SUITE_P(URLs, LiteralURL,
    testing::Values(URLCase { "https://cdn.invalid/MIRVA.zip", "https://cdn.invalid/MIRVA.zip" },
        URLCase { "https://host/a.zip?[1-99999]", "https://host/a.zip?%5B1-99999%5D" },
        URLCase { "https://host/[1-3].zip", "https://host/%5B1-3%5D.zip" },
        URLCase { "https://host/{a,b}/x.zip#{c}", "https://host/%7Ba,b%7D/x.zip#%7Bc%7D" },
        URLCase { "https://[::1]:8443/[a].zip", "https://[::1]:8443/%5Ba%5D.zip" },
        URLCase { "https://host?q=[x]", "https://host?q=%5Bx%5D" },
        URLCase { "https://host/a%5B1%5D.zip", "https://host/a%5B1%5D.zip" }));

} // namespace
