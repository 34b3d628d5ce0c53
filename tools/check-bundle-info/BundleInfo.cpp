#include "tools/check-bundle-info/BundleInfo.h"

#include "tools/common/BoundedFile.h"
#include "tools/common/ToolError.h"

#include <plist/plist.h>

#include <fcntl.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// Far more than any real Info.plist; a hostile bundle cannot make the reader hold more.
constexpr size_t maxInfoSize = 1024 * 1024;

struct FreePlist {
    void operator()(plist_t node) const { plist_free(node); }
};
struct FreeText {
    void operator()(char* text) const { std::free(text); }
};

std::optional<std::string> infoFile(const std::string& app)
{
    try {
        return readBoundedFile(AT_FDCWD, app + "/Contents/Info.plist", maxInfoSize);
    } catch (const ToolError&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<std::string> bundleInfoString(const std::string& app, const std::string& key)
{
    const std::optional<std::string> content = infoFile(app);
    if (!content || content->empty())
        return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(content->data(), uint32_t(content->size()), &root);
    const std::unique_ptr<void, FreePlist> info(root);
    if (!root || plist_get_node_type(root) != PLIST_DICT)
        return std::nullopt;
    const plist_t value = plist_dict_get_item(root, key.c_str());
    if (!value || plist_get_node_type(value) != PLIST_STRING)
        return std::nullopt;
    char* raw = nullptr;
    plist_get_string_val(value, &raw);
    const std::unique_ptr<char, FreeText> text(raw);
    if (!text)
        return std::nullopt;
    return std::string(text.get());
}
