#pragma once

class InstallerDelegate;

// Main thread. Builds the window of `delegate` once the event loop runs, runs the loop until the
// application quits, and returns the exit status. Returns 0 at once when another installer of
// this user runs, after bringing its window to the front. SIGTERM and SIGINT end the installer as
// the "退出" answer does (InstallerDelegate::quitAttempt), with status 0 as every quit has: a
// service manager that asked the installer to stop sees it stop cleanly. When the user or a
// signal quit during an attempt, the attempt has been cancelled: it ends when `delegate` goes.
int runInstaller(InstallerDelegate* delegate);
