#pragma once

#include <string>

// Any thread. Whether the symbolic link at `path` (inside the open bundle folder `bundle`, with
// the text `target`) leads to a place inside the bundle, resolving each link on the way as the
// kernel would but with the bundle as the limit. A link to a missing place inside counts as
// inside; an absolute target, a way above the bundle or a loop does not.
bool linkStaysInside(int bundle, const std::string& path, const std::string& target);
