#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

// Stand-in tools: shell scripts that tests put where the installer expects a tool. Main thread of
// a test.

// Who may run a stand-in: its owner, or every user (for an installer run as the user nobody).
enum class RunBy { owner, everyone };

// Writes a stand-in tool: a shell script at `path` whose lines after "#!/bin/sh" are `body`.
// Returns `path`, or an empty string when it could not be written.
QString writeFakeTool(const QString& path, const QString& body, RunBy runBy = RunBy::owner);

// The script lines that write the arguments the script got, each ended by a NUL byte, to `log`,
// replacing what it held. recordedArguments reads them back.
QString recordArgumentsLines(const QString& log);

// A stand-in that records its arguments to `log` and exits 0.
QString writeRecordingTool(const QString& path, const QString& log);

// A stand-in for curl at `path` that records its arguments to `log` and then runs the real curl
// with them.
QString writeRecordingCurl(const QString& path, const QString& log);

// The arguments a stand-in (or the fake authorization command) recorded into `log`, in order;
// none when it never ran.
QStringList recordedArguments(const QString& log);

// A stand-in for curl in `folder` that writes its process id to `folder`/curl.pid and then runs
// the real curl in its place, so that a test can watch the very curl the installer started.
// Runnable by every user.
QString pidRecordingCurl(const QString& folder);

// The process id that pidRecordingCurl's stand-in last wrote into `folder`, 0 when none.
pid_t recordedCurl(const QString& folder);

// Where a held tool stops itself.
enum class Hold {
    beforeRun, // before the real tool has done anything
    afterRun, // once the real tool has done its work, before the tool's end is seen
};

// A stand-in named `name` in `folder` for the tool at `realPath`, which holds the installer in
// the tool's step: it writes its process id to `folder`/`name`.pid and stops itself with SIGSTOP
// at `hold`, until a SIGCONT lets it go on with the real tool's exit status; any other signal
// that ends a process ends it at once. Runnable by every user.
QString heldTool(const QString& folder, const QString& name, const QString& realPath, Hold hold);

// The process id that the stand-in `name` (pidRecordingCurl's or heldTool's) wrote into
// `folder`, 0 when none yet.
pid_t recordedTool(const QString& folder, const QString& name);
