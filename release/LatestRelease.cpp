#include "release/LatestRelease.h"

#include "base/CurlArguments.h"
#include "base/InstallerError.h"
#include "base/LiteralURL.h"
#include "base/Runner.h"
#include "base/Settings.h"
#include "base/ToolFailed.h"
#include "platform/FileSystem.h"
#include "platform/Processor.h"
#include "release/AnswerFile.h"
#include "release/ReleaseAnswer.h"
#include "tools/release-protocol/ReleaseProtocol.h"
#include "release/ReleaseTexts.h"
#include "release/SignedRecord.h"

#include <QDateTime>

#include <exception>

namespace {

QString channelName()
{
    const std::string_view name = processorIsArm64() ? releaseChannels::arm64 : releaseChannels::x64;
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

// Plain ASCII throughout; the base URL is the build's own, but is still made literal for curl.
QString requestAddress(const QString& baseURL, const QString& channel)
{
    return literalURL(baseURL) + QLatin1Char('/') + QLatin1String(releaseProtocol::documentPath)
        + QStringLiteral("?productCode=") + QLatin1String(releaseProtocol::productCode) + QStringLiteral("&platform=")
        + QLatin1String(releaseProtocol::platform) + QStringLiteral("&channel=") + channel
        + QStringLiteral("&buildNumber=0&t=") + QString::number(QDateTime::currentSecsSinceEpoch());
}

QStringList curlArguments(const QString& answerPath, const QString& address)
{
    return httpsOnlyCurlArguments()
        + QStringList {
              QStringLiteral("--max-time"),
              QStringLiteral("45"),
              QStringLiteral("--max-filesize"),
              QString::number(AnswerFile::limit),
              QStringLiteral("--header"),
              QStringLiteral("Cache-Control: no-cache"),
              QStringLiteral("--output"),
              answerPath,
              address,
          };
}

// Less room than one block of curl's writes.
bool diskIsFull(const QString& folder)
{
    try {
        return freeSpace(folder) < 65536;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

AcceptedRelease latest(const QString& folder, const Settings& settings, Runner& runner)
{
    const QString channel = channelName();
    AnswerFile::removeLeftovers(folder);
    const AnswerFile answer(folder);
    try {
        runner.run(settings.curlPath,
            curlArguments(answer.path(), requestAddress(settings.releaseServiceBaseURL, channel)),
            AnswerFile::writeLimit);
    } catch (const ToolFailed&) {
        // An answer without a length that runs past the limit stops curl there; it is refused
        // as any answer over the limit is. A disk that something else filled leaves curl with
        // a bare write error, which is named for what it is.
        if (answer.overflowed())
            throw InstallerError(ReleaseTexts::readFailed);
        if (diskIsFull(folder))
            throw InstallerError(ReleaseTexts::diskFull);
        throw;
    }
    AcceptedRelease release = acceptedRelease(answer.read(), channel);
    checkSignedRecord(release, settings.releaseRecordKeys, folder);
    return release;
}
