#pragma once

#include "tests/support/ArchiveFaults.h"
#include "tests/support/TestReleaseService.h"

#include <memory>
#include <string>

class TransferGate;

// Serves `content` as a content network serves an archive: a "Range: bytes=N-" request gets 206
// with Content-Range and the rest from byte N (416 when N is at or past the end), any other
// request 200 with the whole body; then applies `faults`. (The service's body() handler is no
// stand-in for an error here: the server library applies a requested range to it.) `gate` is what held answers wait
// for.
TestReleaseService::Handler archiveHandler(
    std::string content, const ArchiveFaults& faults, std::shared_ptr<TransferGate> gate);
