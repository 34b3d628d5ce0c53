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
using InfoDictionary = std::unique_ptr<void, FreePlist>;

// The dictionary at the top of Contents/Info.plist; throws ToolError saying why there is none.
InfoDictionary infoDictionary(const std::string& app)
{
    const std::string path = app + "/Contents/Info.plist";
    const std::string content = readBoundedFile(AT_FDCWD, path, maxInfoSize);
    plist_t root = nullptr;
    if (!content.empty())
        plist_from_memory(content.data(), uint32_t(content.size()), &root);
    InfoDictionary info(root);
    if (!root)
        throw ToolError(path + ": not a property list in XML or binary form");
    if (plist_get_node_type(root) != PLIST_DICT)
        throw ToolError(path + ": no dictionary at its top");
    return info;
}

} // namespace

std::optional<std::string> bundleInfoString(const std::string& app, const std::string& key)
{
    InfoDictionary info;
    try {
        info = infoDictionary(app);
    } catch (const ToolError&) {
        return std::nullopt;
    }
    const plist_t value = plist_dict_get_item(info.get(), key.c_str());
    if (!value || plist_get_node_type(value) != PLIST_STRING)
        return std::nullopt;
    char* raw = nullptr;
    plist_get_string_val(value, &raw);
    const std::unique_ptr<char, FreeText> text(raw);
    if (!text)
        return std::nullopt;
    return std::string(text.get());
}

std::optional<std::string> bundleInfoProblem(const std::string& app)
{
    try {
        infoDictionary(app);
        return std::nullopt;
    } catch (const ToolError& error) {
        return error.what();
    }
}
