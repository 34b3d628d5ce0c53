#include "release/ReleaseAnswer.h"

#include "base/InstallerError.h"
#include "release/DecodingError.h"
#include "release/ReleaseTexts.h"
#include "tools/release-protocol/JsonKind.h"
#include "tools/release-protocol/ReleaseProtocol.h"
#include "tools/release-protocol/WholeNumber.h"

#include <QRegularExpression>
#include <QUrl>

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

#include <vector>

using nlohmann::json;

namespace {

// The answer as a JSON object or array; a bare string, number, boolean or null at the top is a
// parse error like any other malformed text.
json parseAnswer(const QByteArray& answer)
{
    json document;
    try {
        document = json::parse(answer.begin(), answer.end());
    } catch (const json::parse_error& error) {
        if (answer.trimmed().isEmpty())
            throw DecodingError(ReleaseTexts::answerEmpty);
        throw DecodingError(ReleaseTexts::answerNotJson(error.byte));
    } catch (const json::exception&) {
        throw DecodingError(ReleaseTexts::answerNumberOutOfRange);
    }
    if (!document.is_structured())
        throw DecodingError(ReleaseTexts::answerNotStructured(QString::fromStdString(jsonKind(document))));
    return document;
}

// "code" by its text: a string unchanged, a number by its decimal value (200, 200.0 and 2e2 as
// "200"; a fraction is never "0" or "200"). Absent counts as "0"; any other kind is refused
// without being written out, which could recurse as deep as the service nested it.
bool codeAccepted(const json& answer)
{
    const auto code = answer.find("code");
    if (code == answer.end())
        return true;
    if (code->is_string())
        return *code == "0" || *code == "200";
    const std::optional<std::int64_t> number = wholeNumber(*code);
    return number == 0 || number == 200;
}

// The records of "data", in the service's order; one bad record fails them all.
std::vector<DesktopRelease> decodeRecords(const json& data)
{
    if (data.is_object())
        throw DecodingError(ReleaseTexts::dataIsObject);
    if (!data.is_array())
        throw InstallerError(ReleaseTexts::readFailed);
    std::vector<DesktopRelease> records;
    records.reserve(data.size());
    for (const json& record : data)
        records.push_back(decodeDesktopRelease(record));
    return records;
}

// The answer's "data", whose records decodeRecords then reads.
json answerData(const QByteArray& answer)
{
    json document = parseAnswer(answer);
    if (!document.is_object() || !codeAccepted(document))
        throw InstallerError(ReleaseTexts::readFailed);
    const auto data = document.find("data");
    if (data == document.end())
        throw InstallerError(ReleaseTexts::readFailed);
    return std::move(*data);
}

bool meantFor(const DesktopRelease& release, const QString& channel)
{
    return release.productCode == QLatin1String(releaseProtocol::productCode)
        && release.platform == QLatin1String(releaseProtocol::platform)
        && release.channel == channel;
}

// The first matching record with the highest build number.
const DesktopRelease& newest(const std::vector<DesktopRelease>& records, const QString& channel)
{
    const DesktopRelease* chosen = nullptr;
    for (const DesktopRelease& release : records) {
        if (meantFor(release, channel) && (!chosen || release.buildNumber > chosen->buildNumber))
            chosen = &release;
    }
    if (!chosen)
        throw InstallerError(ReleaseTexts::noValidRelease);
    return *chosen;
}

// The part after the last dot of the last path component; query and fragment do not count.
QString pathExtension(const QString& url)
{
    const QString path = QUrl(url, QUrl::StrictMode).path(QUrl::FullyDecoded);
    const QString component = path.section(QLatin1Char('/'), -1);
    const qsizetype dot = component.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : component.mid(dot + 1);
}

// The archive URL of `release` if the installer can install it, else nothing.
std::optional<QString> installableArchive(const DesktopRelease& release)
{
    static const QRegularExpression sha256(QRegularExpression::anchoredPattern(QStringLiteral("[a-fA-F0-9]{64}")));
    const std::optional<QString> archive = release.archiveURL();
    // The scheme is compared as written: only a URL that starts "https:" has the scheme "https".
    const bool installable = release.packageSize > 0 && archive && archive->startsWith(QLatin1String("https:"))
        && pathExtension(*archive).toLower() == QLatin1String("zip") && sha256.match(release.packageHash).hasMatch();
    return installable ? archive : std::nullopt;
}

} // namespace

AcceptedRelease acceptedRelease(const QByteArray& answer, const QString& channel)
{
    const json data = answerData(answer);
    const std::vector<DesktopRelease> records = decodeRecords(data);
    const DesktopRelease& chosen = newest(records, channel);
    const std::optional<QString> archive = installableArchive(chosen);
    if (!archive)
        throw InstallerError(ReleaseTexts::noValidRelease);
    // The chosen record once more, as the shared record type reads it: decoded above already, so
    // its URLs are known to be sound.
    const json& written = data[size_t(&chosen - records.data())];
    return AcceptedRelease { chosen, *archive, decodeReleaseRecord(written, [](const std::string&) { return true; }),
        recordSeal(written) };
}
