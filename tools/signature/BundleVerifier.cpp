/*
 * Verifies a bundle by comparing the entries its signed manifest lists with those scanned from
 * disk. For one bundle the steps are signature, structure, links and then file digests, and the
 * first mismatch throws ToolError. The outer bundle goes first; its scan also yields the nested
 * bundles, which are then checked the same way against their own manifests.
 */
#include "tools/signature/BundleVerifier.h"

#include "tools/common/ToolError.h"
#include "tools/signature/BundleManifest.h"
#include "tools/signature/BundleTree.h"
#include "tools/signature/FileDigests.h"
#include "tools/signature/LinkContainment.h"
#include "tools/signature/SignatureFolder.h"

namespace {

const char* kindName(EntryKind kind)
{
    switch (kind) {
    case EntryKind::Directory:
        return "folder";
    case EntryKind::File:
        return "file";
    case EntryKind::Link:
        return "link";
    }
    return "entry";
}

[[noreturn]] void differs(const std::string& path, const std::string& what) { throw ToolError(path + ": " + what); }

void compareEntry(const BundleEntry& sealed, const BundleEntry& found)
{
    // The kind goes first, so that a file replaced by a link is reported as that and not as a
    // changed target.
    if (sealed.kind != found.kind)
        differs(found.path, std::string("sealed as a ") + kindName(sealed.kind) + ", found a " + kindName(found.kind));
    if (sealed.executable != found.executable)
        differs(found.path, "execute permission changed");
    if (sealed.target != found.target)
        differs(found.path, "link target changed");
}

// Both lists are sorted by path: walk them side by side.
void compareStructure(const std::vector<BundleEntry>& sealed, const std::vector<BundleEntry>& found)
{
    size_t s = 0;
    size_t f = 0;
    while (s < sealed.size() || f < found.size()) {
        // `differs` does not return, so line by line the cases narrow: past both checks, both
        // indexes are in range and the paths are equal. With a, c sealed and a, b, c found, the
        // second round compares c with b and reports b as added.
        if (f == found.size() || (s < sealed.size() && sealed[s].path < found[f].path))
            differs(sealed[s].path, "sealed but missing");
        if (s == sealed.size() || found[f].path < sealed[s].path)
            differs(found[f].path, "added, not sealed");
        compareEntry(sealed[s++], found[f++]);
    }
}

// The limit is the bundle being verified: a link from a nested bundle into the outer one is
// refused.
void requireLinksInside(int bundle, const std::vector<BundleEntry>& found)
{
    for (const BundleEntry& entry : found) {
        if (entry.kind == EntryKind::Link && !linkStaysInside(bundle, entry.path, entry.target))
            differs(entry.path, "link points outside the bundle");
    }
}

// Same paths in the same order by now.
void compareDigests(const std::vector<BundleEntry>& sealed, const std::vector<BundleEntry>& found)
{
    for (size_t index = 0; index < found.size(); ++index) {
        if (sealed[index].digest != found[index].digest)
            differs(found[index].path, "contents modified");
    }
}

// Checks one bundle; leaves what it found in `found` for the search of nested bundles.
Ed25519Key verifyOne(int bundle, std::vector<BundleEntry>& found)
{
    const SignatureFiles files = readSignatureFiles(bundle);
    Ed25519Key key = Ed25519Key::fromPublicPem(files.publicKeyPem);
    // Checked before parsing, so that parseManifest sees only signed bytes. The key comes from the
    // bundle itself, so this does not say whose key it is; that is for the caller to judge from
    // the returned key.
    if (!key.verifies(files.manifest, files.signature))
        throw ToolError("invalid signature (the manifest was not signed by the key beside it)");
    const std::vector<BundleEntry> sealed = parseManifest(files.manifest);
    found = scanBundle(bundle);
    compareStructure(sealed, found);
    requireLinksInside(bundle, found);
    computeDigests(bundle, found);
    compareDigests(sealed, found);
    return key;
}

} // namespace

Ed25519Key verifyBundle(const std::string& path)
{
    const FileDescriptor bundle = openBundle(path);
    std::vector<BundleEntry> found;
    Ed25519Key key = verifyOne(bundle.get(), found);
    // The outer scan reaches into nested bundles too, so this one list covers every depth without
    // recursion.
    for (const std::string& nested : nestedBundles(found)) {
        try {
            std::vector<BundleEntry> nestedFound;
            // The temporary descriptor stays open until the whole call has returned.
            verifyOne(openBundleFolder(bundle.get(), nested).get(), nestedFound);
        } catch (const ToolError& error) {
            // Inner messages name paths relative to the nested bundle, so its own path is put in
            // front.
            throw ToolError(nested + ": " + error.what());
        }
    }
    return key;
}
