#pragma once

#include "tests/support/BundleBuilder.h"
#include "tests/support/NginxSite.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

// What one run of mirva-release did.
struct PublishResult {
    int status = -1; // the exit status, -1 when it ended by a signal
    QByteArray output; // the records it printed
    QByteArray errors;
};

// A publisher's setup for tests: an Ed25519 key pair, an empty release site served by a stock
// nginx over HTTPS on loopback, and bundles to publish, all in one folder that every user may
// enter (so that a publish can also run as another user), with a temporary folder of their own.
// Runs the build's mirva-release and the real curl. Test thread.
class PublishingSite {
public:
    PublishingSite();

    // A new bundle folder VelloaMIRVA.app of `builder`'s making, in a folder of its own.
    QString bundle(const BundleBuilder& builder);
    // A new bundle of `version` with the build's agent identifier.
    QString bundle(const QString& version);

    // Runs mirva-release with --key, --version, --build, each --channel, --base-url (the nginx
    // site's) and APP SITE; as the user nobody (through setpriv) when the test runs as root and
    // `asNobody` is set.
    PublishResult publish(const QString& app, const QString& version, qint64 buildNumber, const QStringList& channels,
        const QString& keyPath = {}, bool asNobody = false) const;
    QStringList publishArguments(const QString& app, const QString& version, qint64 buildNumber,
        const QStringList& channels, const QString& keyPath = {}) const;
    // Runs mirva-release with `arguments` as they are, as publish() does, with `environment`
    // (NAME=VALUE) added to the test's own.
    PublishResult run(QStringList arguments, bool asNobody = false, const QStringList& environment = {}) const;
    // Starts mirva-release with `arguments` and `environment` in `process`, as run() does.
    void start(QProcess& process, const QStringList& arguments, const QStringList& environment = {}) const;
    // What publishes left in their temporary folder (TMPDIR), which is otherwise empty.
    QStringList leftInTemporaryFolder() const;

    // GETs `pathOrURL` (a path of the site or a whole URL) with curl; `headers` receives the
    // response headers, `range` asks for a byte range ("10-19"). Throws unless curl succeeds.
    QByteArray fetch(const QString& pathOrURL, QByteArray* headers = nullptr, const QString& range = {}) const;

    QString sitePath() const { return site; }
    QString keyPath() const;
    QString publicKeyPath() const { return key->publicKeyPath(); }
    QString folder() const { return work.path(); }
    QString baseURL() const { return nginx.baseURL(); }
    static QString mirvaRelease();

private:
    void start(
        QProcess& process, const QString& program, const QStringList& arguments, const QStringList& environment) const;

    QTemporaryDir work;
    QString site;
    QString temporary;
    std::optional<SigningKeyPair> key;
    NginxSite nginx;
    int bundles = 0;
};
