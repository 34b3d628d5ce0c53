#pragma once

#include "release/DesktopRelease.h"

#include <QString>

class Runner;
struct Settings;

// Worker thread. Asks the release service, through curl run by `runner`, for this machine's
// channel and returns the release it accepts (see acceptedRelease). The answer is stored in
// `folder`, an existing folder, only while the query runs; answer files that earlier queries
// left there are removed first, and curl writes at most AnswerFile::writeLimit bytes. Fails with
// the runner's errors (Cancelled, ToolFailed for curl's exit status), InstallerError from the
// answer's checks, PlatformError when the answer cannot be read, and DecodingError when it cannot
// be parsed or decoded.
AcceptedRelease latest(const QString& folder, const Settings& settings, Runner& runner);
