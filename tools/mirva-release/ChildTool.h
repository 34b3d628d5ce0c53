#pragma once

#include <string>
#include <vector>

// Runs the program at the absolute path `program` with `arguments` as a child process, without a
// shell: standard input and output on /dev/null, standard error shared so that the publisher
// reads the tool's own reason, no other descriptor inherited. Returns when it has ended; throws
// ToolError unless it exited with status 0. Any thread.
void runChildTool(const std::string& program, const std::vector<std::string>& arguments);
// The same, but returns the tool's exit status, whatever it is; throws ToolError only when the
// tool cannot be started or ends by a signal.
int childToolStatus(const std::string& program, const std::vector<std::string>& arguments);

// The folder of the tools this mirva-release was built or installed with:
// ../lib/mirva-installer beside the folder of its own executable.
std::string toolsFolder();
