#include "tests/support/FakeTool.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ToolStatus.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct RecordingCase {
    const char* name;
    QStringList arguments;
};

// GoogleTest finds this by argument-dependent lookup and shows the case name instead of the
// parameter's raw bytes.
void PrintTo(const RecordingCase& recording, std::ostream* stream) { *stream << recording.name; }

class RecordingTool : public testing::TestWithParam<RecordingCase> { };

// What a recording stand-in got is what tests compare with the installer's argument lists: every
// argument must come back exactly, however the stand-in's folder is named.
TEST_P(RecordingTool, RecordsEveryArgumentExactly)
{
    QTemporaryDir root;
    // Quotes, a variable and a command substitution in the folder name test the quoting of the log
    // path inside the script, since that path follows the redirection.
    const QString folder = root.filePath(QStringLiteral("it's a \"folder\" $HOME `id`"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString log = folder + QStringLiteral("/arguments");
    const QString tool = writeRecordingTool(folder + QStringLiteral("/tool"), log);
    ASSERT_FALSE(tool.isEmpty());
    EXPECT_EQ(recordedArguments(log), QStringList()) << "nothing is recorded before the tool runs";

    ASSERT_EQ(toolStatus(tool, GetParam().arguments), 0);
    EXPECT_EQ(recordedArguments(log), GetParam().arguments);
}

// None and OneEmpty differ by a single NUL in the log: zero bytes read back as no arguments, one
// NUL as one empty argument. "%s\0" would be altered if an argument were used as the printf
// format, and "-n" if echo printed it.
INSTANTIATE_TEST_SUITE_P(Arguments, RecordingTool,
    testing::Values(RecordingCase { "None", {} }, RecordingCase { "OneEmpty", { QString() } },
        RecordingCase { "Plain", { QStringLiteral("--fail"), QStringLiteral("-"), QStringLiteral("=https") } },
        RecordingCase { "ShellSpecial",
            { QStringLiteral("two words"), QStringLiteral("line\nbreak"), QStringLiteral("'\"\\"),
                QStringLiteral("$(id) `id` *"), QStringLiteral("-n"), QStringLiteral("%s\\0") } },
        RecordingCase { "NonAscii", { QStringLiteral("版本 2.0"), QStringLiteral("Ünïcödé") } }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
