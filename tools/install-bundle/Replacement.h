#pragma once

#include <functional>

// Renames the checked copy, named like the target in the private folder `work`, to the target in
// the folder `destination`, through those descriptors: in one rename that exchanges the two names
// when a bundle is there (the old one then lies in `work`), or that refuses to replace anything
// for a first installation. Where the file system offers neither, in two renames, the old bundle
// into `work` first; `betweenRenames` is called between them. Throws ToolError when it cannot.
void putInPlace(int work, int destination, const std::function<void()>& betweenRenames);
