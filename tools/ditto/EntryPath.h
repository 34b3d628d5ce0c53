#pragma once

#include <optional>
#include <string>
#include <string_view>

// The path an archive entry may be written to inside the destination folder: `name` without
// "." components, repeated or trailing slashes; "" when `name` is the folder itself ("./");
// nothing when it is empty, absolute, holds a ".." component or is too long.
std::optional<std::string> entryPath(std::string_view name);
