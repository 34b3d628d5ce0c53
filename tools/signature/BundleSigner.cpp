/*
 * Signs a bundle from the inside out. For each bundle folder it lists the content, hashes the
 * files, signs the manifest made from them and writes manifest, signature and public key into that
 * folder.
 */
#include "tools/signature/BundleSigner.h"

#include "tools/common/ToolError.h"
#include "tools/signature/BundleManifest.h"
#include "tools/signature/BundleTree.h"
#include "tools/signature/Ed25519Key.h"
#include "tools/signature/FileDigests.h"
#include "tools/signature/SignatureFolder.h"

namespace {

void signOne(int bundle, const Ed25519Key& key)
{
    // Scanned anew for each bundle, so that the signature files just written into nested ones get
    // into this manifest.
    std::vector<BundleEntry> entries = scanBundle(bundle);
    computeDigests(bundle, entries);
    SignatureFiles files;
    files.manifest = manifestBytes(entries);
    files.signature = key.sign(files.manifest);
    files.publicKeyPem = key.publicPem();
    writeSignatureFiles(bundle, files);
}

} // namespace

void signBundle(const std::string& path, const Ed25519Key& key)
{
    const FileDescriptor bundle = openBundle(path);
    for (const std::string& nested : nestedBundles(scanBundle(bundle.get()))) {
        try {
            signOne(openBundleFolder(bundle.get(), nested).get(), key);
        } catch (const ToolError& error) {
            // Paths in the message are relative to the nested bundle, so its own path goes in
            // front.
            throw ToolError(nested + ": " + error.what());
        }
    }
    signOne(bundle.get(), key);
}
