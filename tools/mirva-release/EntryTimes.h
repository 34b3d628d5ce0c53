#pragma once

#include <ctime>
#include <string>

// The moment that every entry of a published archive carries, whenever and from whichever copy it
// was made, as reproducible builds fix a source date: 1980-01-01 00:00:00 UTC, the earliest that
// a zip's DOS times hold. With fixed times the same bundle, key and version give the same bytes.
constexpr std::time_t archiveEntryTime = 315532800;

// Sets the access and modification times of the folder `folder` and of everything in it (links
// themselves, never what they point to) to `time`. Throws ToolError when one cannot be set, and
// Interrupted when a publish is ended meanwhile. Any thread.
void setTimesThroughout(const std::string& folder, std::time_t time);
