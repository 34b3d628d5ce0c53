/*
 * Creates a self-signed authority, then a server key with a signing request, and has the authority
 * turn the request into a certificate, with one openssl run for each step. The last step reads the
 * files of the steps before it, so their order is fixed. The path methods only compose names
 * inside the temporary folder.
 */
#include "tests/support/TestCertificates.h"

#include "base/Runner.h"

#include <QFile>

#include <stdexcept>

namespace {

// "-nodes" leaves the private keys unencrypted, so that nothing stops to ask for a passphrase.
const QStringList ellipticCurveKey { QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
    QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes") };

} // namespace

TestCertificates::TestCertificates()
{
    if (!folder.isValid())
        throw std::runtime_error("no temporary folder for the test certificates");

    // CA:TRUE and keyCertSign mark this certificate as one that may sign others; a client checking
    // the chain needs that to accept it as the issuer.
    openssl(QStringList { QStringLiteral("req"), QStringLiteral("-x509") } + ellipticCurveKey
        + QStringList { QStringLiteral("-keyout"), file("authority.key"), QStringLiteral("-out"), authorityPath(),
            QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
            QStringLiteral("/CN=MIRVA test authority"), QStringLiteral("-addext"),
            QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
            QStringLiteral("keyUsage=critical,keyCertSign") });

    openssl(QStringList { QStringLiteral("req"), QStringLiteral("-new") } + ellipticCurveKey
        + QStringList { QStringLiteral("-keyout"), keyPath(), QStringLiteral("-out"), file("server.csr"),
            QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1") });

    // A client that connects by address compares it with the IP entry in subjectAltName, so the CN
    // alone would not do.
    QFile extensions(file("server.ext"));
    if (!extensions.open(QIODevice::WriteOnly)
        || extensions.write("subjectAltName=IP:127.0.0.1\nextendedKeyUsage=serverAuth\n") < 0)
        throw std::runtime_error("cannot write the server certificate's extensions");
    // Closing flushes QFile's buffer; openssl is another process and reads only what has reached
    // the file.
    extensions.close();

    openssl({ QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), file("server.csr"),
        QStringLiteral("-CA"), authorityPath(), QStringLiteral("-CAkey"), file("authority.key"),
        QStringLiteral("-set_serial"), QStringLiteral("1"), QStringLiteral("-days"), QStringLiteral("2"),
        QStringLiteral("-extfile"), file("server.ext"), QStringLiteral("-out"), certificatePath() });
}

const TestCertificates& TestCertificates::shared()
{
    // Static initialisation runs once, even with several threads calling, and in this order: the
    // authority exists before the variable names it.
    static const TestCertificates certificates;
    static const bool trusted = qputenv("CURL_CA_BUNDLE", certificates.authorityPath().toLocal8Bit());
    Q_UNUSED(trusted);
    return certificates;
}

QString TestCertificates::authorityPath() const { return file("authority.pem"); }

QString TestCertificates::certificatePath() const { return file("server.pem"); }

QString TestCertificates::keyPath() const { return file("server.key"); }

// Through the installer's own runner: fork, which ThreadSanitizer follows, where QProcess's
// raw clone() leaves it confused about the parent's later locking.
void TestCertificates::openssl(const QStringList& arguments) const
{
    Runner().run(QStringLiteral("/usr/bin/openssl"), arguments);
}

QString TestCertificates::file(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }
