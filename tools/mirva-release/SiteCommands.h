#pragma once

#include <span>
#include <string_view>

// The commands of mirva-release besides a publish, each named by its first argument:
//   check --trust-store DIR [--identifier ID] SITE_OR_URL
//   list SITE
//   withdraw --channel CHANNEL --build NUMBER SITE
//   prune SITE
//   keygen DIR
extern const char* const siteCommandsUsage;

// Whether `name` is one of those commands.
bool isSiteCommand(std::string_view name);

// Runs the command in `arguments` (its name first) and returns the exit status: 0 when it did
// its work (check: every record passed), 1 when it failed or refused, with the reason on standard
// error, 64 when the arguments are not understood.
int runSiteCommand(std::span<const char* const> arguments);
