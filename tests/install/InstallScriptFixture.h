#pragma once

#include "tests/support/BundleBuilder.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <sys/stat.h>

// A temporary folder with a signing key that the build's spctl trusts, bundles staged and signed
// with it, a destination inside the folder, and the build's installation script. Members are
// public so that tables of cases can prepare their cases through the fixture. Main thread.
class InstallScriptFixture : public testing::Test {
public:
    static const QString appName;

    // The build's installation script.
    static QString installScript();
    // The script of the same build with the privileged step's test build (its hooks are named
    // in tools/install-bundle/TestHooks.cpp).
    static QString testHooksInstallScript();
    // The script of the same build with a signature check that never ends by itself.
    static QString endlessCheckInstallScript();

    QString path(const QString& name) const;
    QString destination() const;
    QString target() const;

    // A signed bundle of `version`, staged in a folder of its own as the installer's checks left it.
    QString staged(const QString& version);

    // Runs `script` with /bin/bash and `arguments`; its exit status.
    int run(const QStringList& arguments, const QString& script = installScript()) const;
    // Runs `script` to install `stagedApp` of `version` at the target; its exit status.
    int install(const QString& stagedApp, const QString& version, const QString& script = installScript()) const;

    // Starts the test-hooks script on `process` to install `stagedApp` of `version`, with `hooks`
    // (NAME=VALUE) added to this process's environment.
    void startWithHooks(
        QProcess& process, const QString& stagedApp, const QString& version, const QStringList& hooks) const;
    // Waits until the run on `process` has stopped itself at a hook (true) or ended (false).
    static bool stoppedAtHook(QProcess& process);
    // A process that `parent` started and that is in `state` (the letter of /proc/ID/stat), running
    // the command `name` unless that is empty; 0 if there is none.
    static qint64 childOf(qint64 parent, char state, const QByteArray& name = {});

    // The version of the bundle at the target when that bundle is whole (its signature verifies).
    std::optional<QString> wholeVersionAtTarget() const;
    // Everything in the destination folder, hidden entries included.
    QStringList destinationEntries() const;
    // `folder` and everything below it, links not followed, whose status `matches`.
    static QStringList entriesWhere(const QString& folder, const std::function<bool(const struct stat&)>& matches);
    // Whether others than the owner may write the entry; links, which have no modes of their own, never.
    static bool writableByOthers(const struct stat& status);

    QTemporaryDir root;
    SigningKeyPair key { root.path() };
    TrustedKey trusted { key.publicKeyPath() };

private:
    int stagedCount = 0;
};
