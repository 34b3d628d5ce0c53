#pragma once

#include <cstdint>
#include <functional>
#include <string>

// A folder tree as a stream of records, from a reader that may run with another user's rights to
// the writer that puts the tree into a folder of its own. Each record starts with its kind:
//   'D' mode name         a folder; the records up to its 'U' are its entries
//   'F' mode name size    a regular file, followed by exactly `size` bytes
//   'L' name target       a symbolic link
//   'U'                   the end of the current folder
//   'E'                   the end of the tree, after the top folder's 'U'
// Numbers are in the machine's own byte order (both ends are one program on one machine), names
// and texts are a 32-bit length and the bytes.

namespace treeStream {
inline constexpr char folder = 'D';
inline constexpr char file = 'F';
inline constexpr char link = 'L';
inline constexpr char up = 'U';
inline constexpr char end = 'E';
} // namespace treeStream

// Bounds that the writer keeps, whatever the reader sends.
struct TreeBounds {
    unsigned long long room; // bytes the tree may take, each entry counted at least a block
    size_t depth; // folders inside one another
};

// Reader's side: sends the tree of the open folder `top` to `out`. Refuses, by a ToolError,
// special files, entries of another owner than `top`'s and anything that changes while it is
// read; the stream then just ends.
void sendTree(int top, int out);

// Writer's side: makes the tree read from `in` as the new folder `name` in `into`, by descriptor
// only: no entry is written through a link or onto an existing one, no set-ID, sticky, group- or
// other-write bit is kept, and the tree stays within `bounds` and the entry limit. Calls
// `afterEntry` after each entry written. Throws ToolError on a refusal, a bound or a broken stream.
void receiveTree(
    int in, int into, const std::string& name, const TreeBounds& bounds, const std::function<void()>& afterEntry);
