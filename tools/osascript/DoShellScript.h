#pragma once

#include <optional>
#include <string>
#include <string_view>

// The one AppleScript form the osascript stand-in runs:
//   do shell script "<string literal>"[ with administrator privileges]
// with nothing before or after it. The literal may hold the AppleScript escapes \\ and \" and,
// as AppleScript itself allows, \n, \t and \r (line feed, tab, carriage return); any other
// backslash sequence, an unterminated literal or any other text refuses the script.
struct DoShellScript {
    std::string command; // the shell command, escapes undone
    bool withAdministratorPrivileges = false;

    // Any thread. The command that `script` asks for, or nothing when it has another form.
    static std::optional<DoShellScript> parse(std::string_view script);
};
