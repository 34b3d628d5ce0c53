#pragma once

#include <string_view>
#include <vector>

// The parts of `path` between its slashes, in order and unchecked: "a//b/" gives "a", "", "b",
// ""; "/a" gives "", "a"; "" gives none. Each caller decides what an empty, "." or ".." part means.
std::vector<std::string_view> pathComponents(std::string_view path);
