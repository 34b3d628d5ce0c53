/*
 * Joins the failed action and its cause into one text, the cause looked up by errno value in a
 * table.
 */
#include "platform/PlatformError.h"

#include "platform/PlatformTexts.h"

#include <algorithm>

PlatformError::PlatformError(const QString& description)
    : std::runtime_error(description.toStdString())
{
}

PlatformError PlatformError::fromErrno(int error, const QString& action)
{
    return PlatformError(action + PlatformTexts::causeSeparator + errnoCause(error));
}

QString errnoCause(int error)
{
    const auto& causes = PlatformTexts::errnoCauses;
    const auto known = std::find_if(
        causes.begin(), causes.end(), [error](const PlatformTexts::ErrnoCause& cause) { return cause.error == error; });
    // A value outside the table, such as EINVAL, still gets a text, with its number.
    return known != causes.end() ? known->text : PlatformTexts::otherCause(error);
}
