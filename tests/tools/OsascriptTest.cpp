/*
 * Tests the osascript tool at three depths. Script texts go straight into DoShellScript::parse,
 * which must return the unescaped command or refuse. The built tool is then run and judged by its
 * exit status: 0 when the command succeeded, 1 when it failed or the script was refused, 64 when
 * the arguments were wrong. The Authorization tests run an osascript with a fake authorization and
 * compare three traces: the status, the arguments the fake recorded, and a marker file that the
 * command creates.
 */
#include "base/Settings.h"
#include "tests/support/FakeAuthorization.h"
#include "tests/support/FakeTool.h"
#include "tests/support/ToolStatus.h"
#include "tools/osascript/DoShellScript.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include <optional>
#include <string_view>

using namespace std::string_view_literals;

namespace {

struct ScriptCase {
    std::string_view script;
    std::optional<std::string_view> command; // nothing: the form is refused
    // Defaults to false, so a case names it just when the script carries the administrator
    // wording.
    bool administrator = false;
};

ScriptCase refused(std::string_view script) { return ScriptCase { script, std::nullopt }; }

class ScriptForm : public testing::TestWithParam<ScriptCase> { };

TEST_P(ScriptForm, IsAcceptedWithItsEscapesUndoneOrRefused)
{
    const std::optional<DoShellScript> parsed = DoShellScript::parse(GetParam().script);
    // Compares acceptance first and stops on a mismatch, so neither optional is read below while
    // it is empty.
    ASSERT_EQ(parsed.has_value(), GetParam().command.has_value());
    if (!parsed)
        return;
    EXPECT_EQ(parsed->command, *GetParam().command);
    EXPECT_EQ(parsed->withAdministratorPrivileges, GetParam().administrator);
}

INSTANTIATE_TEST_SUITE_P(Accepted, ScriptForm,
    testing::Values(ScriptCase { R"(do shell script "echo hi")", "echo hi" },
        ScriptCase { R"(do shell script "echo hi" with administrator privileges)", "echo hi", true },
        ScriptCase { R"(do shell script "")", "" },
        ScriptCase { R"(do shell script "'a\\'\\''b' \"c\" d\\\\e")", R"('a\'\''b' "c" d\\e)" },
        ScriptCase { R"(do shell script "1\n2\t3\r4")", "1\n2\t3\r4" },
        ScriptCase { "do shell script \"line\nbreak\"", "line\nbreak" },
        ScriptCase { "do shell script \"目录 $(x) `y`\"", "目录 $(x) `y`" }));

// The match is exact: a leading or trailing space, a capital D or a second statement is enough to
// be refused. The last case needs the sv suffix, because a plain C string would end at the zero
// byte and test an unterminated script instead.
INSTANTIATE_TEST_SUITE_P(Refused, ScriptForm,
    testing::Values(refused(""), refused(R"(do shell script echo)"), refused(R"(do shell script "unterminated)"),
        refused(R"(do shell script "ends in escape\")"), refused(R"(do shell script "a\")"),
        refused(R"(do shell script "unknown \q escape")"),
        refused(R"(do shell script "a" with administrator privileges )"),
        refused(R"(do shell script "a" with administrator)"), refused(R"(do shell script "a" "b")"),
        refused(R"(do shell script "a"; do shell script "b")"), refused(R"( do shell script "a")"),
        refused(R"(Do shell script "a")"), refused(R"(display dialog "a")"), refused("do shell script \"a\0b\""sv)));

// The tool at the path in the build's settings; the Authorization tests run the one from
// FakeAuthorization instead.
QString osascript() { return builtSettings().osascriptPath; }

struct StatusCase {
    QStringList arguments;
    int exitCode;
};

class OsascriptStatus : public testing::TestWithParam<StatusCase> { };

TEST_P(OsascriptStatus, IsZeroOnlyForASucceedingCommand)
{
    EXPECT_EQ(toolStatus(osascript(), GetParam().arguments), GetParam().exitCode);
}

// The command's own status is not passed on: exit 7, death by a signal and a program that does not
// exist all become 1, as does a script that parse refuses. The second case succeeds only if the
// shell sees /bin/sh as its $0.
INSTANTIATE_TEST_SUITE_P(Commands, OsascriptStatus,
    testing::Values(StatusCase { { "-e", R"(do shell script "exit 0")" }, 0 },
        StatusCase { { "-e", R"(do shell script "test \"$0\" = /bin/sh")" }, 0 },
        StatusCase { { "-e", R"(do shell script "exit 7")" }, 1 },
        StatusCase { { "-e", R"(do shell script "kill -KILL $$")" }, 1 },
        StatusCase { { "-e", R"(do shell script "/nonexistent/tool")" }, 1 },
        StatusCase { { "-e", R"(do shell script "exit 0" as text)" }, 1 },
        StatusCase { { "-e", R"(display dialog "x")" }, 1 }));

// The scripts here are valid, so 64 comes from the arguments alone, including a second -e.
INSTANTIATE_TEST_SUITE_P(UsageErrors, OsascriptStatus,
    testing::Values(StatusCase { {}, 64 }, StatusCase { { "-e" }, 64 },
        StatusCase { { "-x", R"(do shell script "exit 0")" }, 64 },
        StatusCase { { R"(do shell script "exit 0")" }, 64 },
        StatusCase { { "-e", R"(do shell script "exit 0")", "-e", R"(do shell script "exit 0")" }, 64 }));

// A folder that the user nobody may write, holding the fake's record and the command's marker.
class Authorization : public testing::Test {
protected:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "switching to the user nobody needs root";
        ASSERT_TRUE(folder.isValid());
        // QTemporaryDir gives access to its owner alone. 0x7777 sets read, write and execute for
        // Qt's owner, user, group and other, so that the command can create the marker as nobody.
        ASSERT_TRUE(QFile::setPermissions(folder.path(), QFileDevice::Permissions(0x7777)));
    }

    // Runs the fake-authorizing osascript with a command that creates the marker.
    int runMarkingCommand(const QString& wording, FakeAuthorization::Answer answer, bool asNobody)
    {
        // A named local, so that the fake lives until the tool has returned.
        const FakeAuthorization authorization(answer, record());
        // The wording follows the closing quote of the script, while the single quotes around the
        // marker's path are for the shell.
        const QStringList arguments { QStringLiteral("-e"),
            QStringLiteral(R"(do shell script "touch '%1'")").arg(marker()) + wording };
        if (!asNobody)
            return toolStatus(FakeAuthorization::osascriptPath(), arguments);
        const QStringList command
            = FakeAuthorization::asUnprivilegedUser(FakeAuthorization::osascriptPath(), arguments);
        return toolStatus(command.first(), command.mid(1));
    }

    QString record() const { return folder.filePath(QStringLiteral("record")); }
    QString marker() const { return folder.filePath(QStringLiteral("marker")); }
    QStringList recorded() const { return recordedArguments(record()); }
    // Must stay the same touch command as in runMarkingCommand, since the tests compare it with
    // the recorded arguments word for word.
    QStringList shellWithMarkingCommand() const
    {
        return { QStringLiteral("/bin/sh"), QStringLiteral("-c"), QStringLiteral("touch '%1'").arg(marker()) };
    }

    // Starts with a space because it is appended directly after the script's closing quote.
    const QString administrator = QStringLiteral(" with administrator privileges");
    QTemporaryDir folder;
};

TEST_F(Authorization, GrantedRunsTheCommandThroughTheAuthorizationCommand)
{
    EXPECT_EQ(runMarkingCommand(administrator, FakeAuthorization::Answer::Grant, true), 0);
    EXPECT_EQ(recorded(), shellWithMarkingCommand());
    EXPECT_TRUE(QFile::exists(marker()));
}

TEST_F(Authorization, RefusedOrDismissedFailsWithoutRunningTheCommand)
{
    EXPECT_EQ(runMarkingCommand(administrator, FakeAuthorization::Answer::Refuse, true), 1);
    // The record shows that authorization was asked for, and the missing marker that a refusal
    // does not lead to running the command some other way.
    EXPECT_EQ(recorded(), shellWithMarkingCommand());
    EXPECT_FALSE(QFile::exists(marker()));
}

TEST_F(Authorization, IsNotAskedForWithoutTheWordingOrWhenAlreadyRoot)
{
    // The fake would refuse in both runs, so a status of 0 already means that it was not needed.
    EXPECT_EQ(runMarkingCommand(QString(), FakeAuthorization::Answer::Refuse, true), 0);
    // Fails if the first run left no marker, and clears it so that the second run has to create
    // its own.
    EXPECT_TRUE(QFile::remove(marker()));
    EXPECT_EQ(runMarkingCommand(administrator, FakeAuthorization::Answer::Refuse, false), 0);
    EXPECT_TRUE(QFile::exists(marker()));
    EXPECT_EQ(recorded(), QStringList());
}

} // namespace
