#pragma once

#include <condition_variable>
#include <mutex>

// Holds answers of the test service back until the test lets them go. Once opened it stays open.
class TransferGate {
public:
    // Server thread: blocks until open() has been called.
    void waitUntilOpen();

    // Any thread: lets every held answer go on.
    void open();

private:
    std::mutex lock; // guards `opened`
    std::condition_variable opening;
    bool opened = false;
};
