/*
 * Runs a server script as a child process on a loopback port and waits until that port accepts
 * connections. The constructor makes several attempts, each with a newly chosen port, and throws
 * with the server's error log when none succeeds. The process id is -1 whenever there is no child
 * to stop, and both start and stop keep to that rule.
 */
#include "tests/support/NginxSite.h"

#include "tests/support/TestCertificates.h"

#include <QFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace {

// Other tests take ports too: a port found free may be gone by the time nginx binds it.
constexpr int startAttempts = 5;
// Applies to each attempt, so five attempts that all time out take about 100 seconds.
constexpr auto startLimit = std::chrono::seconds(20);
constexpr auto pollInterval = std::chrono::milliseconds(10);

sockaddr_in loopback(quint16 port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Connects to 127.0.0.1:`port` (0: binds there instead) and returns the port, or 0 on failure.
quint16 probe(quint16 port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return 0;
    sockaddr_in address = loopback(port);
    socklen_t length = sizeof address;
    // Binding to port 0 lets the kernel pick a free port, which getsockname then reads back into
    // the address. The socket is closed again before the server starts, so the port is found but
    // not reserved.
    const bool done = port == 0 ? bind(socket, reinterpret_cast<sockaddr*>(&address), length) == 0
            && getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0
                                : connect(socket, reinterpret_cast<sockaddr*>(&address), length) == 0;
    close(socket);
    return done ? ntohs(address.sin_port) : 0;
}

} // namespace

NginxSite::NginxSite(const QString& site)
{
    if (!prefix.isValid())
        throw std::runtime_error("no temporary folder for nginx");
    for (int attempt = 0; attempt < startAttempts; ++attempt)
        if (start(site))
            return;
    QFile log(prefix.filePath(QStringLiteral("logs/error.log")));
    log.open(QIODevice::ReadOnly);
    throw std::runtime_error("nginx did not start: " + log.readAll().toStdString());
}

NginxSite::~NginxSite() { stop(); }

QString NginxSite::baseURL() const { return QStringLiteral("https://127.0.0.1:%1").arg(port); }

// One start on a port found free; true once nginx accepts connections there.
bool NginxSite::start(const QString& site)
{
    const TestCertificates& certificates = TestCertificates::shared();
    port = probe(0);
    const QByteArray script = MIRVA_SERVE_RELEASE_SITE;
    // The list owns the bytes that argv points into, so it must outlive the posix_spawn call.
    const QList<QByteArray> words { script, prefix.path().toLocal8Bit(), "127.0.0.1:" + QByteArray::number(port),
        certificates.certificatePath().toLocal8Bit(), certificates.keyPath().toLocal8Bit(), site.toLocal8Bit() };
    std::vector<char*> argv;
    for (const QByteArray& word : words)
        argv.push_back(const_cast<char*>(word.constData()));
    // posix_spawn finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    if (posix_spawn(&nginx, script.constData(), nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start " + script.toStdString());

    const auto deadline = std::chrono::steady_clock::now() + startLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (probe(port) == port)
            return true;
        int status = 0;
        // WNOHANG only looks. A child that has already ended, for instance because the port was
        // taken, is reaped here, and the id is cleared so that stop does not signal a number the
        // system may have reused.
        if (waitpid(nginx, &status, WNOHANG) == nginx) {
            nginx = -1;
            return false;
        }
        std::this_thread::sleep_for(pollInterval);
    }
    // Ends the child that never answered, before the next attempt overwrites its id.
    stop();
    return false;
}

void NginxSite::stop()
{
    // Also guards kill, for which -1 means every process the user may signal.
    if (nginx < 0)
        return;
    kill(nginx, SIGTERM);
    int status = 0;
    // Blocks until the child has ended, so its temporary folder, removed after the destructor's
    // body, is no longer in its use.
    waitpid(nginx, &status, 0);
    nginx = -1;
}
