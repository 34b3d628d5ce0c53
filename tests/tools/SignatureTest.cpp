/*
 * Signs temporary bundles, alters them and runs the built codesign and spctl on the result.
 * codesign must exit with 0 for an intact bundle and 1 otherwise, with one exact line of error
 * text in the table-driven cases. spctl must exit with 0 only if the bundle is intact and its
 * signing key is in the trusted store, and with 3 otherwise. Whether a change comes before or
 * after signing decides what is tested: a change made before is sealed with the rest, one made
 * after contradicts the seal.
 */
#include "base/Settings.h"
#include "tests/support/BundleBuilder.h"
#include "tests/support/ToolStatus.h"
#include "tests/support/TrustedKey.h"
#include "tools/common/BoundedFile.h"
#include "tools/signature/BundleLimits.h"
#include "tools/signature/BundleManifest.h"
#include "tools/signature/BundleTree.h"
#include "tools/signature/Ed25519Key.h"
#include "tools/signature/FileDigests.h"
#include "tools/signature/SignatureFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

const QString helper = QStringLiteral("Contents/Frameworks/Helper.framework");

// A signed bundle with a nested framework bundle, made fresh for each test: the default
// executable and in-bundle link, a resource file, and in the framework its own plist, library
// file and link.
class SignedBundle : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // The resource's name holds spaces, a line break and non-ASCII characters, so the manifest
        // and the error text have to carry such names intact.
        bundle = BundleBuilder()
                     .file(QStringLiteral("Contents/Resources/data with spaces\nand 名字.txt"), "resource data\n")
                     .file(helper + QStringLiteral("/Contents/Info.plist"), "<plist/>\n")
                     .file(helper + QStringLiteral("/Contents/MacOS/Helper"), "#!/bin/sh\n", true)
                     .link(helper + QStringLiteral("/Contents/Current"), QStringLiteral("MacOS"))
                     .build(folder.path());
    }

    QString path(const QString& relative) const { return bundle + QLatin1Char('/') + relative; }

    int codesignVerify() const { return codesignVerifyOutcome().status; }

    // Without a limit the tool runs with the address space it would normally have; the manifest
    // bound test passes one.
    ToolOutcome codesignVerifyOutcome(std::optional<rlim_t> addressSpaceLimit = std::nullopt) const
    {
        return runTool(builtSettings().codesignPath,
            { QStringLiteral("--verify"), QStringLiteral("--deep"), QStringLiteral("--strict"), bundle },
            addressSpaceLimit);
    }

    int spctlAssess() const
    {
        return toolStatus(builtSettings().spctlPath,
            { QStringLiteral("--assess"), QStringLiteral("--type"), QStringLiteral("execute"), bundle });
    }

    QTemporaryDir folder;
    // Declared after folder because its initializer uses folder.path(), and members are
    // initialized in the order of their declaration.
    SigningKeyPair keys { folder.path() };
    QString bundle;
};

// Creates the file if it is missing but does not truncate an existing one: the tail of longer
// content stays. To replace a file with shorter content, remove it first. A failed ASSERT here
// leaves this helper, not the test that called it.
void overwrite(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << path.toStdString();
    ASSERT_EQ(file.write(content), content.size());
}

void flipFirstByte(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << path.toStdString();
    QByteArray first = file.read(1);
    // Flipping the lowest bit is sure to change the byte and keeps the file's size: '#', 0x23,
    // becomes 0x22.
    first[0] = char(first[0] ^ 0x01);
    // The read moved the position to 1, so without this the second byte would be overwritten.
    file.seek(0);
    ASSERT_EQ(file.write(first), 1);
}

// symlink() fails on an existing path, so the old link goes first. The target is stored as plain
// text and need not exist, which lets the cases point anywhere.
void relink(const QString& path, const QString& target)
{
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_EQ(symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);
}

// The test's own bundle and a signing step it may change.
struct Fixture {
    const QString& bundle;
    const SigningKeyPair& keys;
    const QString& folder;
    QString path(const QString& relative) const { return bundle + QLatin1Char('/') + relative; }
};

struct TamperCase {
    const char* name;
    // Compared in full, so a change to codesign's wording has to be made here too.
    const char* reason; // what codesign says, after the bundle's path
    std::function<void(const Fixture&)> beforeSigning; // may be empty
    std::function<void(const Fixture&)> afterSigning; // may be empty
};

class SignatureTamper : public SignedBundle, public testing::WithParamInterface<TamperCase> { };

TEST_P(SignatureTamper, FailsTheStrictDeepCheck)
{
    // The braces matter: folder.path() returns a temporary, and brace initialization of an
    // aggregate keeps it alive as long as the fixture that refers to it.
    const Fixture fixture { bundle, keys, folder.path() };
    // Calling an empty std::function throws, hence the test before each step.
    if (GetParam().beforeSigning)
        GetParam().beforeSigning(fixture);
    keys.sign(bundle);
    if (GetParam().afterSigning)
        GetParam().afterSigning(fixture);
    const ToolOutcome outcome = codesignVerifyOutcome();
    EXPECT_EQ(outcome.status, 1) << GetParam().name;
    // The two-argument arg() fills both places in one pass, so a percent sign in the bundle's path
    // is not taken for a placeholder.
    EXPECT_EQ(outcome.errors, QStringLiteral("codesign: %1: %2\n").arg(bundle, QString::fromUtf8(GetParam().reason)))
        << GetParam().name;
    // The installation script checks its copy with spctl alone: the same check comes first there,
    // and a trusted signer saves none of these bundles.
    const TrustedKey trusted(keys.publicKeyPath());
    EXPECT_EQ(spctlAssess(), 3) << GetParam().name;
}

// Signs the outer bundle again without its nested ones, so that only the deep check sees what
// changed inside the framework.
void resignOuterOnly(const Fixture& fixture)
{
    const Ed25519Key key
        = Ed25519Key::fromPrivatePem(readBoundedFile(AT_FDCWD, fixture.keys.privateKeyPath().toStdString(), 4096));
    const FileDescriptor bundle = openBundle(fixture.bundle.toStdString());
    // The order is fixed: the scan lists the entries, computeDigests completes them, and the
    // manifest is made from the result. The signature covers exactly the manifest bytes that are
    // written beside it.
    std::vector<BundleEntry> entries = scanBundle(bundle.get());
    computeDigests(bundle.get(), entries);
    SignatureFiles files;
    files.manifest = manifestBytes(entries);
    files.signature = key.sign(files.manifest);
    files.publicKeyPem = key.publicPem();
    writeSignatureFiles(bundle.get(), files);
}

const QString executable = QStringLiteral("Contents/MacOS/VelloaMIRVA");
const QString resourceLink = QStringLiteral("Contents/Resources/VelloaMIRVA");

// Must match the name built in SetUp and the one in the removed file's expected reason.
const QString resource = QStringLiteral("Contents/Resources/data with spaces\nand 名字.txt");

INSTANTIATE_TEST_SUITE_P(Cases, SignatureTamper,
    testing::Values(TamperCase { "one changed byte", "Contents/MacOS/VelloaMIRVA: contents modified", {},
                        [](const Fixture& f) { flipFirstByte(f.path(executable)); } },
        TamperCase { "other content of the same size", "Contents/MacOS/VelloaMIRVA: contents modified", {},
            [](const Fixture& f) { overwrite(f.path(executable), "#!/bin/sh\nexit 1\n"); } },
        TamperCase { "an added file", "Contents/Resources/added: added, not sealed", {},
            [](const Fixture& f) { overwrite(f.path(QStringLiteral("Contents/Resources/added")), "x"); } },
        TamperCase { "an added empty folder", "Contents/Plugins: added, not sealed", {},
            [](const Fixture& f) { ASSERT_TRUE(QDir().mkpath(f.path(QStringLiteral("Contents/Plugins")))); } },
        TamperCase { "an added empty folder after every sealed path", "zzz: added, not sealed", {},
            [](const Fixture& f) { ASSERT_TRUE(QDir().mkpath(f.path(QStringLiteral("zzz")))); } },
        TamperCase { "a file added to the signature folder", "Contents/_CodeSignature/extra: not sealed", {},
            [](const Fixture& f) { overwrite(f.path(QStringLiteral("Contents/_CodeSignature/extra")), "x"); } },
        TamperCase { "a removed file", "Contents/Resources/data with spaces\nand 名字.txt: sealed but missing", {},
            [](const Fixture& f) { ASSERT_TRUE(QFile::remove(f.path(resource))); } },
        TamperCase { "a changed link target", "Contents/Resources/VelloaMIRVA: link target changed", {},
            [](const Fixture& f) { relink(f.path(resourceLink), QStringLiteral("../Info.plist")); } },
        TamperCase { "a file replaced by a link to it", "Contents/MacOS/VelloaMIRVA: sealed as a file, found a link",
            {},
            [](const Fixture& f) {
                // The moved file is an unsealed addition as well, yet the reason expected is the
                // one for the link at the executable's path.
                ASSERT_TRUE(QFile::rename(f.path(executable), f.path(QStringLiteral("Contents/MacOS/moved"))));
                ASSERT_EQ(symlink("moved", QFile::encodeName(f.path(executable)).constData()), 0);
            } },
        TamperCase { "a sealed link that points outside",
            "Contents/Resources/VelloaMIRVA: link points outside the bundle",
            [](const Fixture& f) { relink(f.path(resourceLink), QStringLiteral("../../../outside")); }, {} },
        TamperCase { "a sealed absolute link", "Contents/Resources/VelloaMIRVA: link points outside the bundle",
            [](const Fixture& f) { relink(f.path(resourceLink), QStringLiteral("/bin/sh")); }, {} },
        TamperCase { "a sealed link that leaves through another link",
            "Contents/Resources/VelloaMIRVA: link points outside the bundle",
            [](const Fixture& f) {
                // Read as text, ../../here/.. goes from Contents/Resources up to the bundle, into
                // here and back to the bundle, so it seems to stay inside. Followed on disk, here
                // is a link to the bundle itself, and the last .. leads to the folder above it.
                // The check therefore has to resolve links on the way.
                ASSERT_EQ(symlink(".", QFile::encodeName(f.path(QStringLiteral("here"))).constData()), 0);
                relink(f.path(resourceLink), QStringLiteral("../../here/.."));
            },
            {} },
        TamperCase { "an executable bit removed", "Contents/MacOS/VelloaMIRVA: execute permission changed", {},
            [](const Fixture& f) {
                // Leaves the content alone, so the permission is the sole difference from what was
                // sealed.
                ASSERT_TRUE(QFile::setPermissions(f.path(executable), QFile::ReadOwner | QFile::WriteOwner));
            } },
        TamperCase { "a signature another key made, naming the bundle's key",
            "invalid signature (the manifest was not signed by the key beside it)", {},
            [](const Fixture& f) {
                const QString ownKey = f.path(QStringLiteral("Contents/_CodeSignature/SigningKey.pem"));
                QFile original(ownKey);
                ASSERT_TRUE(original.open(QIODevice::ReadOnly));
                const QByteArray ownPem = original.readAll();
                original.close();
                // Signing with the other key replaces the signature and the key file. Putting the
                // first key back then leaves a signature that does not belong to the key beside
                // it. The key file is removed before it is written because overwrite() does not
                // truncate.
                SigningKeyPair(f.folder, QStringLiteral("other")).sign(f.bundle);
                ASSERT_TRUE(QFile::remove(ownKey));
                overwrite(ownKey, ownPem);
            } },
        TamperCase { "a nested bundle tampered, the outer one signed again",
            "Contents/Frameworks/Helper.framework: Contents/MacOS/Helper: contents modified", {},
            [](const Fixture& f) {
                // After the outer bundle is signed again its own seal matches, so the fault has to
                // be found inside the framework. The reason names the nested bundle first, then
                // the path within it.
                flipFirstByte(f.path(helper + QStringLiteral("/Contents/MacOS/Helper")));
                resignOuterOnly(f);
            } },
        TamperCase { "a nested bundle's signature removed, the outer one signed again",
            "Contents/Frameworks/Helper.framework: code object is not signed at all", {},
            [](const Fixture& f) {
                ASSERT_TRUE(QDir(f.path(helper + QStringLiteral("/Contents/_CodeSignature"))).removeRecursively());
                resignOuterOnly(f);
            } }),
    [](const testing::TestParamInfo<TamperCase>& info) { return "case" + std::to_string(info.index); });

TEST_F(SignedBundle, UnsignedBundleFails) { EXPECT_EQ(codesignVerify(), 1); }

// codesign asks whether the bundle matches its signature, whoever signed it; spctl also asks
// whether that signer is trusted.
TEST_F(SignedBundle, IntactBundlePassesCodesignButAnUntrustedKeyIsRejected)
{
    keys.sign(bundle);
    EXPECT_EQ(codesignVerify(), 0);
    EXPECT_EQ(spctlAssess(), 3);
}

TEST_F(SignedBundle, TrustedKeyPassesSpctlUntilItLeavesTheStore)
{
    keys.sign(bundle);
    {
        // The key is in the store for as long as this object lives. The end of the block takes it
        // out, and the same untouched bundle is rejected again.
        const TrustedKey trusted(keys.publicKeyPath());
        EXPECT_EQ(spctlAssess(), 0);
    }
    EXPECT_EQ(spctlAssess(), 3);
}

TEST_F(SignedBundle, TrustedKeyDoesNotSaveATamperedBundle)
{
    keys.sign(bundle);
    const TrustedKey trusted(keys.publicKeyPath());
    flipFirstByte(path(executable));
    EXPECT_EQ(spctlAssess(), 3);
}

// Signing a bundle that already has a signature folder must replace the old seal and take in the
// added file.
TEST_F(SignedBundle, SigningAgainAfterAChangeMakesTheBundleValidAgain)
{
    keys.sign(bundle);
    overwrite(path(QStringLiteral("Contents/Resources/added")), "x");
    ASSERT_EQ(codesignVerify(), 1);
    keys.sign(bundle);
    EXPECT_EQ(codesignVerify(), 0);
}

Ed25519Key privateKey(const SigningKeyPair& keys)
{
    return Ed25519Key::fromPrivatePem(readBoundedFile(AT_FDCWD, keys.privateKeyPath().toStdString(), 4096));
}

// Enough for codesign to read the largest manifest it accepts, far too little to keep a million
// entries of one: a tool without the entry bound fails on memory, not with the bound's reason.
// Sanitizers reserve far more address space than this, so there the bound is not set.
std::optional<rlim_t> smallMemory()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return std::nullopt;
#else
    // 67,108,864 bytes. The cast comes first so that the product is computed as rlim_t.
    return rlim_t(64) * 1024 * 1024;
#endif
}

TEST_F(SignedBundle, ManifestOneEntryOverTheBoundIsRefusedWithinSmallMemory)
{
    const Ed25519Key key = privateKey(keys);
    SignatureFiles files;
    files.manifest = "mirva-bundle-manifest 1\n";
    char line[32];
    // The <= writes one entry more than maxEntries allows. Zero padding gives each name the seven
    // characters announced before the colon and keeps the lines in ascending order; a line takes
    // 14 bytes, well within the buffer.
    for (size_t index = 0; index <= maxEntries; ++index) {
        std::snprintf(line, sizeof line, "dir 7:%07zu\n", index);
        files.manifest += line;
    }
    // The signature is genuine, so the refusal must come from the number of entries and not from a
    // bad seal.
    files.signature = key.sign(files.manifest);
    files.publicKeyPem = key.publicPem();
    // The temporary descriptor stays open until the end of this statement, which covers the whole
    // write.
    writeSignatureFiles(openBundle(bundle.toStdString()).get(), files);

    const ToolOutcome outcome = codesignVerifyOutcome(smallMemory());
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.errors, QStringLiteral("codesign: %1: manifest: too many entries\n").arg(bundle));
}

struct KeyFileCase {
    const char* name;
    std::function<QByteArray(const QByteArray& written)> change; // of the key file as signing wrote it
};

class LooseKeyFile : public SignedBundle, public testing::WithParamInterface<KeyFileCase> { };

// The key file is not covered by the signature, so anything it holds beyond the key is unsigned data.
TEST_P(LooseKeyFile, IsRefused)
{
    keys.sign(bundle);
    const QString keyFile = path(QStringLiteral("Contents/_CodeSignature/SigningKey.pem"));
    QFile original(keyFile);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray written = original.readAll();
    original.close();
    // Without the removal a shorter text would keep the old tail: the case with no final newline
    // would leave the file as signing wrote it, and the test would check nothing.
    ASSERT_TRUE(QFile::remove(keyFile));
    overwrite(keyFile, GetParam().change(written));

    const ToolOutcome outcome = codesignVerifyOutcome();
    EXPECT_EQ(outcome.status, 1) << GetParam().name;
    EXPECT_EQ(outcome.errors,
        QStringLiteral(
            "codesign: %1: Contents/_CodeSignature/SigningKey.pem: not exactly the key as signing writes it\n")
            .arg(bundle))
        << GetParam().name;
}

// Each change is small and leaves the key's own characters in place, so accepting whatever still
// reads as a key would not pass; the file has to match byte for byte.
INSTANTIATE_TEST_SUITE_P(Cases, LooseKeyFile,
    testing::Values(KeyFileCase { "text before", [](const QByteArray& pem) { return "unsealed data\n" + pem; } },
        KeyFileCase { "text after", [](const QByteArray& pem) { return pem + "unsealed data\n"; } },
        KeyFileCase { "the key block twice", [](const QByteArray& pem) { return pem + pem; } },
        KeyFileCase { "a blank line after", [](const QByteArray& pem) { return pem + "\n"; } },
        KeyFileCase { "no final newline", [](const QByteArray& pem) { return pem.chopped(1); } },
        KeyFileCase { "CRLF line ends", [](const QByteArray& pem) { return QByteArray(pem).replace("\n", "\r\n"); } },
        KeyFileCase { "the key's text on two lines",
            [](const QByteArray& pem) {
                // The first byte after the BEGIN line. The key's text is split after 30 of its
                // characters by one added line break.
                const qsizetype body = pem.indexOf('\n') + 1;
                return pem.left(body + 30) + "\n" + pem.mid(body + 30);
            } }),
    [](const testing::TestParamInfo<KeyFileCase>& info) { return "case" + std::to_string(info.index); });

// The store holds other publishers' keys beside the trusted one. Wherever the trusted key stands
// among them (added first, last or between, so listed by the folder anywhere from one run to the
// next), the signing key alone decides.
TEST_F(SignedBundle, SpctlDecidesBySigningKeyAmongSeveralStoredKeys)
{
    std::vector<SigningKeyPair> others;
    for (int index = 0; index < 4; ++index)
        others.emplace_back(folder.path(), QStringLiteral("other%1").arg(index));
    // Its key is never put in the store.
    const SigningKeyPair outsider(folder.path(), QStringLiteral("outsider"));
    for (size_t position = 0; position <= others.size(); ++position) {
        // Built anew in each round, so the keys of the round before have left the store. The
        // pointers let the vector grow without moving a TrustedKey.
        std::vector<std::unique_ptr<TrustedKey>> store;
        for (size_t index = 0; index <= others.size(); ++index) {
            // Puts the trusted key at position and shifts the later ones by one. With position 2
            // the order is others 0, others 1, keys, others 2, others 3.
            const SigningKeyPair& stored = index == position ? keys : others[index - (index > position ? 1 : 0)];
            store.push_back(std::make_unique<TrustedKey>(stored.publicKeyPath()));
        }
        // The same store judges both signatures, so the change from 0 to 3 comes from the signer
        // alone.
        keys.sign(bundle);
        EXPECT_EQ(spctlAssess(), 0) << "trusted key added at " << position;
        outsider.sign(bundle);
        EXPECT_EQ(spctlAssess(), 3) << "trusted key added at " << position;
    }
}

} // namespace
