/*
 * Pins down how a destination folder is derived from typed text and from a folder picked by the
 * user. Typed text is trimmed and standardised without regard to what exists on disk, or refused.
 * A picked folder is taken as it is or gets a subfolder added.
 */
#include "installer/Destination.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

struct DestinationCase {
    const char* typed;
    // nullopt means that the text is refused.
    std::optional<QString> expected;
};

class DestinationText : public testing::TestWithParam<DestinationCase> { };

TEST_P(DestinationText, IsAcceptedAndStandardisedOrRefused)
{
    EXPECT_EQ(destinationFromText(QString::fromUtf8(GetParam().typed)), GetParam().expected);
}

// Dot-dot at the root stays at the root: in "/a/../../b/./c/.." a is entered and left, the second
// dot-dot changes nothing, and c is left again, which gives "/b". White space goes only at the
// ends, so the newline inside "mir\nva" is kept. Relative and "~" paths are refused.
INSTANTIATE_TEST_SUITE_P(Texts, DestinationText,
    testing::Values(DestinationCase { "/Applications/mirva", QStringLiteral("/Applications/mirva") },
        DestinationCase { "  /Applications/Tools\n", QStringLiteral("/Applications/Tools") },
        DestinationCase { "/Applications/./mirva", QStringLiteral("/Applications/mirva") },
        DestinationCase { "/Applications/x/../mirva", QStringLiteral("/Applications/mirva") },
        DestinationCase { "/Applications/mirva/", QStringLiteral("/Applications/mirva") },
        DestinationCase { "/..", QStringLiteral("/") }, DestinationCase { "/../x", QStringLiteral("/x") },
        DestinationCase { "/.", QStringLiteral("/") }, DestinationCase { "/a/../..", QStringLiteral("/") },
        DestinationCase { "/a/../../b/./c/..", QStringLiteral("/b") },
        DestinationCase { "//a//b/", QStringLiteral("/a/b") },
        DestinationCase { "/Applications/mirva\n", QStringLiteral("/Applications/mirva") },
        DestinationCase { "/Applications/mirva\r\n\t ", QStringLiteral("/Applications/mirva") },
        DestinationCase { "/Applications/mir\nva", QStringLiteral("/Applications/mir\nva") },
        DestinationCase { "/", std::nullopt }, DestinationCase { " / ", std::nullopt },
        DestinationCase { "", std::nullopt }, DestinationCase { "  \n", std::nullopt },
        DestinationCase { "~/Apps", std::nullopt }, DestinationCase { "Applications/Tools", std::nullopt }));

struct ChosenCase {
    const char* chosen;
    const char* expected;
};

class ChosenFolder : public testing::TestWithParam<ChosenCase> { };

TEST_P(ChosenFolder, EndsInAFolderNamedMirva)
{
    EXPECT_EQ(destinationForChosenFolder(QString::fromUtf8(GetParam().chosen)), QString::fromUtf8(GetParam().expected));
}

// The last component is compared whole and without regard to case: "MIRVA" is kept as spelled,
// while "mirva-old" and "mymirva" get "/mirva" added.
INSTANTIATE_TEST_SUITE_P(Folders, ChosenFolder,
    testing::Values(ChosenCase { "/Applications", "/Applications/mirva" },
        ChosenCase { "/home/ann/MIRVA", "/home/ann/MIRVA" }, ChosenCase { "/home/ann/mirva", "/home/ann/mirva" },
        ChosenCase { "/home/ann/Tools", "/home/ann/Tools/mirva" },
        ChosenCase { "/home/ann/mirva-old", "/home/ann/mirva-old/mirva" },
        ChosenCase { "/home/ann/mymirva", "/home/ann/mymirva/mirva" }, ChosenCase { "/", "/mirva" }));

} // namespace
