/*
 * Throws one example of each kind of error that can end an attempt and compares the text that
 * describeCurrentError gives for it. The table pairs a throwing function with the full expected
 * text, and descriptionOf joins the two. A separate test checks that a cancellation is no
 * std::exception.
 */
#include "base/Cancelled.h"
#include "base/ErrorDescription.h"
#include "base/InstallerError.h"
#include "base/ToolFailed.h"
#include "platform/PlatformError.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <optional>
#include <stdexcept>

namespace {

QString descriptionOf(const std::function<void()>& fail)
{
    // describeCurrentError takes no argument and reads the exception being handled, so it must be
    // called inside the handler.
    try {
        fail();
    } catch (...) {
        return describeCurrentError();
    }
    // Equals no expected text, so a case that forgets to throw fails.
    return QStringLiteral("no error");
}

struct DescriptionCase {
    const char* name;
    std::function<void()> fail;
    QString shown;
};

class ErrorDescription : public testing::TestWithParam<DescriptionCase> { };

// Whatever ends an attempt reads in the user's language: the installer's own texts unchanged, and
// no library's English text for what no stage raises.
TEST_P(ErrorDescription, ShowsTheUsersText)
{
    EXPECT_EQ(descriptionOf(GetParam().fail), GetParam().shown) << GetParam().name;
}

// The last two cases share the general text: value() on an empty optional throws
// std::bad_optional_access, which like the runtime_error has only a library's wording.
INSTANTIATE_TEST_SUITE_P(Errors, ErrorDescription,
    testing::Values(DescriptionCase { "cancellation", [] { throw Cancelled(); }, QStringLiteral("安装已取消") },
        DescriptionCase { "a condition of the installer's",
            [] { throw InstallerError(QStringLiteral("安装包大小校验失败")); }, QStringLiteral("安装包大小校验失败") },
        DescriptionCase { "a failed tool", [] { throw ToolFailed(QStringLiteral("curl"), 22); },
            QStringLiteral("操作失败或被取消（curl，退出码 22）") },
        DescriptionCase { "an error of the platform",
            [] { throw PlatformError::fromErrno(ENOENT, QStringLiteral("无法启动 curl")); },
            QStringLiteral("无法启动 curl：文件不存在") },
        DescriptionCase { "exhausted memory", [] { throw std::bad_alloc(); }, QStringLiteral("内存不足") },
        DescriptionCase { "a fault of the program", [] { (void)std::optional<QString>().value(); },
            QStringLiteral("安装未完成") },
        DescriptionCase { "a library's error", [] { throw std::runtime_error("vector::_M_range_check"); },
            QStringLiteral("安装未完成") }));

// A handler of failures cannot take a cancellation for one: it passes every such handler.
TEST(Cancellation, PassesHandlersOfFailures)
{
    // Were Cancelled derived from std::exception, the inner handler would swallow it and nothing
    // would reach EXPECT_THROW.
    EXPECT_THROW(
        {
            try {
                throw Cancelled();
            } catch (const std::exception&) {
            }
        },
        Cancelled);
}

} // namespace
