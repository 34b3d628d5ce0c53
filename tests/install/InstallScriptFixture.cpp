#include "tests/install/InstallScriptFixture.h"

#include "base/Settings.h"
#include "platform/Bundle.h"
#include "platform/Resources.h"
#include "tests/support/ToolStatus.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

const QString InstallScriptFixture::appName = QStringLiteral("VelloaMIRVA.app");

QString InstallScriptFixture::installScript()
{
    return resourcePath(QStringLiteral("install-macos-application"), QStringLiteral("sh"));
}

QString InstallScriptFixture::noExchangeInstallScript() { return QStringLiteral(MIRVA_NO_EXCHANGE_INSTALL_SCRIPT); }

QString InstallScriptFixture::endlessCheckInstallScript() { return QStringLiteral(MIRVA_ENDLESS_CHECK_INSTALL_SCRIPT); }

QString InstallScriptFixture::path(const QString& name) const { return root.filePath(name); }

QString InstallScriptFixture::destination() const { return path(QStringLiteral("Applications/mirva")); }

QString InstallScriptFixture::target() const { return destination() + QLatin1Char('/') + appName; }

QString InstallScriptFixture::staged(const QString& version)
{
    const QString folder = path(QStringLiteral("stage-") + QString::number(++stagedCount));
    const QString bundle = BundleBuilder(QStringLiteral("Staged.app")).shortVersion(version).build(folder);
    key.sign(bundle);
    return bundle;
}

int InstallScriptFixture::run(const QStringList& arguments, const QString& script) const
{
    return toolStatus(QStringLiteral("/bin/bash"), QStringList { script } + arguments);
}

int InstallScriptFixture::install(const QString& stagedApp, const QString& version, const QString& script) const
{
    return run({ stagedApp, target(), version, QStringLiteral("0") }, script);
}

std::optional<QString> InstallScriptFixture::wholeVersionAtTarget() const
{
    const std::optional<Bundle> bundle = Bundle::open(target());
    const QStringList verify { QStringLiteral("--verify"), QStringLiteral("--deep"), QStringLiteral("--strict"),
        target() };
    if (!bundle || toolStatus(builtSettings().codesignPath, verify) != 0)
        return std::nullopt;
    return bundle->infoString("CFBundleShortVersionString");
}

QStringList InstallScriptFixture::destinationEntries() const
{
    return QDir(destination()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QStringList InstallScriptFixture::entriesWhere(
    const QString& folder, const std::function<bool(const struct stat&)>& matches)
{
    QStringList found;
    const auto check = [&](const QString& entry) {
        struct stat status { };
        if (lstat(QFile::encodeName(entry).constData(), &status) != 0 || matches(status))
            found.append(entry);
    };
    check(folder);
    for (QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
             QDirIterator::Subdirectories);
         entries.hasNext();)
        check(entries.next());
    return found;
}

bool InstallScriptFixture::writableByOthers(const struct stat& status)
{
    return !S_ISLNK(status.st_mode) && (status.st_mode & 0022);
}
