#pragma once

#include <QString>
#include <QTemporaryDir>

#include <sys/types.h>

// A stock nginx serving the release site folder `site` over HTTPS on 127.0.0.1, on a free port of
// its own, configured as publishers configure theirs (packaging/nginx) and with the shared test
// certificates, which child processes such as curl trust. It runs from a configuration, logs and
// temporary folders in a folder of its own, as the user running the test, until the object goes.
// Test thread. Throws std::runtime_error when nginx does not start.
class NginxSite {
public:
    explicit NginxSite(const QString& site);
    ~NginxSite();
    NginxSite(const NginxSite&) = delete;
    NginxSite& operator=(const NginxSite&) = delete;

    // "https://127.0.0.1:PORT"
    QString baseURL() const;

private:
    bool start(const QString& site);
    void stop();

    QTemporaryDir prefix;
    pid_t nginx = -1;
    quint16 port = 0;
};
