/*
 * Checks how a list of words becomes the text of an AppleScript that runs them as a shell command.
 * Each word is first quoted for the shell, and the result is then escaped for the AppleScript
 * string around it, so the two layers are undone in the opposite order when the script runs. Fixed
 * examples pin the exact text of each layer, and a second group passes awkward arguments through
 * osascript to a recording script and compares what arrives.
 */
#include "install/InstallCommand.h"
#include "base/Settings.h"
#include "tests/support/FakeTool.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ToolStatus.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// `insideAppleScript` is the escaped form of `shellQuoted`, not of `word`, so a row shows both
// steps in turn.
struct QuotingCase {
    const char* word;
    const char* shellQuoted;
    const char* insideAppleScript;
};

class WordQuoting : public testing::TestWithParam<QuotingCase> { };

TEST_P(WordQuoting, QuotesForTheShellThenEscapesForAppleScript)
{
    const QString quoted = shellQuoted(QString::fromUtf8(GetParam().word));
    EXPECT_EQ(quoted, QString::fromUtf8(GetParam().shellQuoted));
    EXPECT_EQ(appleScriptEscaped(quoted), QString::fromUtf8(GetParam().insideAppleScript));
}

// For it's, the shell quoting closes the quotes, adds an escaped apostrophe and opens them again,
// giving 'it'\''s'. AppleScript escaping then doubles the one backslash. An empty word still
// becomes a pair of quotes, or the argument would vanish. The line break is a real one and passes
// both steps unchanged.
INSTANTIATE_TEST_SUITE_P(WorkedExamples, WordQuoting,
    testing::Values(QuotingCase { "/bin/bash", "'/bin/bash'", "'/bin/bash'" },
        QuotingCase { "it's", R"('it'\''s')", R"('it'\\''s')" }, QuotingCase { "a\"b", R"('a"b')", R"('a\"b')" },
        QuotingCase { R"(a\b)", R"('a\b')", R"('a\\b')" }, QuotingCase { "", "''", "''" },
        QuotingCase { "''", R"(''\'''\''')", R"(''\\'''\\''')" },
        QuotingCase { "$(x) `y` \n 目录", "'$(x) `y` \n 目录'", "'$(x) `y` \n 目录'" }));

// A backslash followed by a double quote shows the binding order: escaping the quote first would
// have its new backslash doubled as well.
TEST(AppleScriptEscaped, DoublesBackslashesBeforeEscapingQuotes)
{
    // The backslash is doubled first and the quote then gets its own, three backslashes in all.
    // The other order would give four and leave the quote bare, which would end the AppleScript
    // string early.
    EXPECT_EQ(appleScriptEscaped(QStringLiteral(R"(\")")), QStringLiteral(R"(\\\")"));
}

TEST(AppleScriptText, MatchesTheFullExampleWithAndWithoutAdministratorWording)
{
    const QStringList words { QStringLiteral("/bin/bash"), QStringLiteral("S"), QStringLiteral("P"),
        QStringLiteral("/Applications/mirva/VelloaMIRVA.app"), QStringLiteral("2.0.1"), QStringLiteral("0") };
    const QString command = QStringLiteral(R"('/bin/bash' 'S' 'P' '/Applications/mirva/VelloaMIRVA.app' '2.0.1' '0')");
    EXPECT_EQ(shellCommandLine(words), command);
    EXPECT_EQ(appleScriptText(words, true),
        QStringLiteral(R"(do shell script "'/bin/bash' 'S' 'P' '/Applications/mirva/VelloaMIRVA.app' '2.0.1' '0'")"
                       R"( with administrator privileges)"));
    EXPECT_EQ(appleScriptText(words, false), QStringLiteral("do shell script \"") + command + QLatin1Char('"'));
}

struct ArgumentCase {
    const char* name;
    const char* destinationFolder;
    const char* version;
};

class ArgumentsThroughOsascript : public testing::TestWithParam<ArgumentCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // An empty result means the recorder could not be written, and then no run could be
        // judged.
        ASSERT_FALSE(writeRecordingTool(recorderPath(), log()).isEmpty());
    }

    QString recorderPath() const { return folder.filePath(QStringLiteral("record-arguments.sh")); }
    QString log() const { return folder.filePath(QStringLiteral("arguments")); }

    // The arguments the recorder received; they are removed again.
    QStringList takeRecordedArguments() const
    {
        const QStringList arguments = recordedArguments(log());
        // Without this, the second pass of the loop could compare against the arguments left by
        // the first.
        QFile::remove(log());
        return arguments;
    }

    QTemporaryDir folder;
};

// The recorder stands where the installation script stands in the command: the destination path
// and the version reach it through the real osascript and /bin/bash as exactly one argument each.
TEST_P(ArgumentsThroughOsascript, ReachTheScriptUnchanged)
{
    // Nothing creates this folder; the path only has to arrive as text. It starts with the
    // temporary folder's path, so in the LeadingDash case only the version really begins with a
    // dash.
    const QString target
        = folder.filePath(QString::fromUtf8(GetParam().destinationFolder)) + QStringLiteral("/VelloaMIRVA.app");
    const QStringList scriptArguments { folder.filePath(QStringLiteral("Staged.app")), target,
        QString::fromUtf8(GetParam().version), QStringLiteral("0") };
    for (const bool administrator : { false, true }) {
        SCOPED_TRACE(administrator);
        const QString text = appleScriptText(
            QStringList { QStringLiteral("/bin/bash"), recorderPath() } + scriptArguments, administrator);
        // Fatal, because after a failed run there are no arguments worth comparing. The recorder's
        // own path is not among those expected, only what follows it.
        ASSERT_EQ(toolStatus(builtSettings().osascriptPath, { QStringLiteral("-e"), text }), 0);
        EXPECT_EQ(takeRecordedArguments(), scriptArguments);
    }
}

// The names become parts of test names, where googletest allows no spaces or punctuation, hence
// words such as Backtick instead of the character. A substitution that was carried out would show
// up as a changed argument, for instance a number in place of $(id -u).
INSTANTIATE_TEST_SUITE_P(Texts, ArgumentsThroughOsascript,
    testing::Values(ArgumentCase { "Apostrophe", "it's mine", "1.0'" },
        ArgumentCase { "DoubleQuote", "say \"hi\"", "\"2.0\"" }, ArgumentCase { "Backslash", "back\\slash\\", "2.0\\" },
        ArgumentCase { "CommandSubstitution", "$(touch substituted)", "$(id -u)" },
        ArgumentCase { "Backtick", "`touch substituted`", "`id -u`" },
        ArgumentCase { "Newline", "two\nlines", "1.0\n" }, ArgumentCase { "LeadingDash", "-rf", "--version" },
        ArgumentCase { "NonAscii", "应用 程序 Ünïcödé", "版本 2.0" },
        ArgumentCase { "Everything", "'\"\\$`\n; & | * ~ #", "' \\\" $HOME" }),
    [](const testing::TestParamInfo<ArgumentCase>& info) { return std::string(info.param.name); });

} // namespace
