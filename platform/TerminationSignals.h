#pragma once

#include <QObject>

#include <csignal>
#include <functional>
#include <iterator>

class QSocketNotifier;

// Turns the signals that ask a program to end, SIGTERM (logout, shutdown, kill), SIGINT (Ctrl+C),
// SIGHUP (its terminal closed) and SIGQUIT (Ctrl+\), into a call on the main thread, so that the
// installer ends the way its own quit does instead of dying mid-step. Exists once.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // Main thread, after the application object exists. `onRequest` runs on the main thread once
    // for each burst of signals.
    explicit TerminationSignals(std::function<void()> onRequest);
    ~TerminationSignals() override;

    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    void drain();

    static constexpr int requests[] = { SIGTERM, SIGINT, SIGHUP, SIGQUIT };

    std::function<void()> onRequest;
    struct sigaction previous[std::size(requests)] = {};
    int pipe[2] = { -1, -1 };
    QSocketNotifier* notifier = nullptr;
};
