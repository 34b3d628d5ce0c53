/*
 * Reads the property list of a bundle into memory under a size limit, parses it with libplist and
 * copies two strings out, so that the result outlives the parsed tree.
 */
#include "tools/mirva-release/BundleInfo.h"

#include "tools/signature/BoundedFile.h"
#include "tools/signature/ToolError.h"

#include <plist/plist.h>

#include <fcntl.h>

#include <memory>

namespace {

constexpr size_t infoPlistLimit = 1024 * 1024;

struct FreePlist {
    void operator()(void* plist) const { plist_free(static_cast<plist_t>(plist)); }
};

// The node and its text belong to the dictionary, hence the copy by length. A missing key and a
// value of another type both give nullopt.
std::optional<std::string> stringValue(plist_t dictionary, const char* key)
{
    const plist_t node = plist_dict_get_item(dictionary, key);
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        return std::nullopt;
    uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    return std::string(text, length);
}

} // namespace

BundleInfo BundleInfo::read(const std::string& app)
{
    const std::string path = app + "/Contents/Info.plist";
    const std::string bytes = readBoundedFile(AT_FDCWD, path, infoPlistLimit);
    plist_t parsed = nullptr;
    plist_from_memory(bytes.data(), uint32_t(bytes.size()), &parsed);
    // Takes ownership before the checks, so the tree is freed on the throw as well.
    const std::unique_ptr<void, FreePlist> owner(parsed);
    if (!parsed || plist_get_node_type(parsed) != PLIST_DICT)
        throw ToolError(path + ": not a property list holding a dictionary");
    BundleInfo info { stringValue(parsed, "CFBundleIdentifier"), stringValue(parsed, "CFBundleShortVersionString") };
    // Only the identifier is reset when empty; an empty version stays a present value.
    if (info.identifier && info.identifier->empty())
        info.identifier.reset();
    return info;
}
