#pragma once

#include <QString>
#include <QTemporaryDir>

// A certificate authority made for this test run and a server certificate it signed for
// 127.0.0.1, written by the openssl command-line tool into a temporary folder that lives as long
// as the object.
class TestCertificates {
public:
    // Throws when a certificate cannot be made: InstallerError with openssl's exit status, or
    // std::runtime_error.
    TestCertificates();

    // One set per test process, made on first use. Its authority is what child processes trust:
    // CURL_CA_BUNDLE names it from then on.
    static const TestCertificates& shared();

    QString authorityPath() const; // the authority's certificate (PEM)
    QString certificatePath() const; // the server certificate (PEM), subjectAltName IP:127.0.0.1
    QString keyPath() const; // the server's private key (PEM)

private:
    void openssl(const QStringList& arguments) const;
    QString file(const char* name) const;

    QTemporaryDir folder;
};
