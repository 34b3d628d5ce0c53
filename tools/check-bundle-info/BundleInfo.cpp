/*
 * Parses a bundle's Info.plist with libplist and looks up strings in it. The constructor either
 * leaves a dictionary in root or throws, and string() relies on that. The two free functions parse
 * the file anew on each call and turn a ToolError into an empty result or into its message.
 */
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

struct FreeText {
    void operator()(char* text) const { std::free(text); }
};

} // namespace

InfoDictionary::InfoDictionary(const std::string& app)
{
    const std::string path = app + "/Contents/Info.plist";
    const std::string content = readBoundedFile(AT_FDCWD, path, maxInfoSize);
    plist_t parsed = nullptr;
    // The size limit on the read keeps this cast to 32 bits from losing anything.
    if (!content.empty())
        plist_from_memory(content.data(), uint32_t(content.size()), &parsed);
    if (!parsed)
        throw ToolError(path + ": not a property list in XML or binary form");
    // Ownership is taken before the type check, so the throw below still frees the parsed tree.
    root = std::shared_ptr<void>(parsed, plist_free);
    if (plist_get_node_type(parsed) != PLIST_DICT)
        throw ToolError(path + ": no dictionary at its top");
}

std::optional<std::string> InfoDictionary::string(const char* key) const
{
    const plist_t value = plist_dict_get_item(root.get(), key);
    if (!value || plist_get_node_type(value) != PLIST_STRING)
        return std::nullopt;
    char* raw = nullptr;
    plist_get_string_val(value, &raw);
    // libplist hands out a copy that the caller must free, unlike the node above, which still
    // belongs to the dictionary.
    const std::unique_ptr<char, FreeText> text(raw);
    if (!text)
        return std::nullopt;
    return std::string(text.get());
}

std::optional<std::string> bundleInfoString(const std::string& app, const std::string& key)
{
    try {
        return InfoDictionary(app).string(key.c_str());
    } catch (const ToolError&) {
        return std::nullopt;
    }
}

std::optional<std::string> bundleInfoProblem(const std::string& app)
{
    try {
        InfoDictionary { app };
        return std::nullopt;
    } catch (const ToolError& error) {
        return error.what();
    }
}
