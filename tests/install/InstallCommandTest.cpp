#include "install/InstallCommand.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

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

} // namespace
