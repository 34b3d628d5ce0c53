/*
 * Runs ditto, codesign and spctl with missing, surplus or unknown arguments and expects exit
 * status 64 from each. A case names its tool by enum value, and pathOf turns that into the built
 * path when the test runs.
 */
#include "base/Settings.h"
#include "tests/support/ToolStatus.h"

#include <gtest/gtest.h>

namespace {

enum class Tool { Ditto, Codesign, Spctl };

struct UsageCase {
    Tool tool;
    QStringList arguments;
};

QString pathOf(Tool tool)
{
    const Settings settings = builtSettings();
    switch (tool) {
    case Tool::Ditto:
        return settings.dittoPath;
    case Tool::Codesign:
        return settings.codesignPath;
    // Leaves the switch for the return at the end, so the function returns a path on every way
    // through. With no default label, compilers can warn when a new Tool is not handled here.
    case Tool::Spctl:
        break;
    }
    return settings.spctlPath;
}

class ToolUsage : public testing::TestWithParam<UsageCase> { };

TEST_P(ToolUsage, OtherArgumentsThanTheToolsFormsExit64)
{
    // The joined arguments tell the cases apart in a failure message.
    EXPECT_EQ(toolStatus(pathOf(GetParam().tool), GetParam().arguments), 64)
        << GetParam().arguments.join(' ').toStdString();
}

// The paths named need not exist: the arguments are refused before anything is read.
INSTANTIATE_TEST_SUITE_P(Cases, ToolUsage,
    testing::Values(UsageCase { Tool::Ditto, {} }, UsageCase { Tool::Ditto, { "-x", "-k", "a.zip" } },
        UsageCase { Tool::Ditto, { "-c", "-k", "folder", "a.zip" } },
        UsageCase { Tool::Ditto, { "-x", "-k", "a.zip", "destination", "more" } }, UsageCase { Tool::Codesign, {} },
        UsageCase { Tool::Codesign, { "--verify", "A.app" } }, UsageCase { Tool::Codesign, { "--sign", "key.pem" } },
        UsageCase { Tool::Codesign, { "--sign", "key.pem", "A.app", "B.app" } }, UsageCase { Tool::Spctl, {} },
        UsageCase { Tool::Spctl, { "--assess", "A.app" } },
        UsageCase { Tool::Spctl, { "--assess", "--type", "install", "A.app" } }));

} // namespace
