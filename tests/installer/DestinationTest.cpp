#include "installer/Destination.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

struct DestinationCase {
    const char* typed;
    std::optional<QString> expected;
};

class DestinationText : public testing::TestWithParam<DestinationCase> {};

TEST_P(DestinationText, IsAcceptedAndStandardisedOrRefused)
{
    EXPECT_EQ(destinationFromText(QString::fromUtf8(GetParam().typed)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DestinationText,
    testing::Values(DestinationCase{"/Applications/mirva", QStringLiteral("/Applications/mirva")},
                    DestinationCase{"  /Applications/Tools\n", QStringLiteral("/Applications/Tools")},
                    DestinationCase{"/Applications/./mirva", QStringLiteral("/Applications/mirva")},
                    DestinationCase{"/Applications/x/../mirva", QStringLiteral("/Applications/mirva")},
                    DestinationCase{"/Applications/mirva/", QStringLiteral("/Applications/mirva")},
                    DestinationCase{"/", std::nullopt}, DestinationCase{" / ", std::nullopt},
                    DestinationCase{"", std::nullopt}, DestinationCase{"  \n", std::nullopt},
                    DestinationCase{"~/Apps", std::nullopt}, DestinationCase{"Applications/Tools", std::nullopt}));

} // namespace
