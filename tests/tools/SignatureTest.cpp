#include "base/Settings.h"
#include "tools/signature/BoundedFile.h"
#include "tools/signature/BundleSigner.h"
#include "tools/signature/Ed25519Key.h"
#include "tests/support/BundleBuilder.h"
#include "tests/support/ToolStatus.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <unistd.h>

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
        bundle = BundleBuilder()
                     .file(QStringLiteral("Contents/Resources/data with spaces\nand 名字.txt"), "resource data\n")
                     .file(helper + QStringLiteral("/Contents/Info.plist"), "<plist/>\n")
                     .file(helper + QStringLiteral("/Contents/MacOS/Helper"), "#!/bin/sh\n", true)
                     .link(helper + QStringLiteral("/Contents/Current"), QStringLiteral("MacOS"))
                     .build(folder.path());
    }

    QString path(const QString& relative) const { return bundle + QLatin1Char('/') + relative; }

    int codesignVerify() const
    {
        return toolStatus(builtSettings().codesignPath,
            { QStringLiteral("--verify"), QStringLiteral("--deep"), QStringLiteral("--strict"), bundle });
    }

    int spctlAssess() const
    {
        return toolStatus(builtSettings().spctlPath,
            { QStringLiteral("--assess"), QStringLiteral("--type"), QStringLiteral("execute"), bundle });
    }

    QTemporaryDir folder;
    SigningKeyPair keys { folder.path() };
    QString bundle;
};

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
    first[0] = char(first[0] ^ 0x01);
    file.seek(0);
    ASSERT_EQ(file.write(first), 1);
}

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
    std::function<void(const Fixture&)> beforeSigning; // may be empty
    std::function<void(const Fixture&)> afterSigning; // may be empty
};

class SignatureTamper : public SignedBundle, public testing::WithParamInterface<TamperCase> { };

TEST_P(SignatureTamper, FailsTheStrictDeepCheck)
{
    const Fixture fixture { bundle, keys, folder.path() };
    if (GetParam().beforeSigning)
        GetParam().beforeSigning(fixture);
    keys.sign(bundle);
    if (GetParam().afterSigning)
        GetParam().afterSigning(fixture);
    EXPECT_EQ(codesignVerify(), 1) << GetParam().name;
}

// Signs the outer bundle again without its nested ones, so that only the deep check sees what
// changed inside the framework.
void resignOuterOnly(const Fixture& fixture)
{
    const Ed25519Key key
        = Ed25519Key::fromPrivatePem(readBoundedFile(AT_FDCWD, fixture.keys.privateKeyPath().toStdString(), 4096));
    signBundle(fixture.bundle.toStdString(), key, NestedBundles::LeaveAsTheyAre);
}

const QString executable = QStringLiteral("Contents/MacOS/VelloaMIRVA");
const QString resourceLink = QStringLiteral("Contents/Resources/VelloaMIRVA");

INSTANTIATE_TEST_SUITE_P(Cases, SignatureTamper,
    testing::Values(TamperCase { "one changed byte", {}, [](const Fixture& f) { flipFirstByte(f.path(executable)); } },
        TamperCase { "other content of the same size", {},
            [](const Fixture& f) { overwrite(f.path(executable), "#!/bin/sh\nexit 1\n"); } },
        TamperCase { "an added file", {},
            [](const Fixture& f) { overwrite(f.path(QStringLiteral("Contents/Resources/added")), "x"); } },
        TamperCase { "an added empty folder", {},
            [](const Fixture& f) { ASSERT_TRUE(QDir().mkpath(f.path(QStringLiteral("Contents/Plugins")))); } },
        TamperCase { "a file added to the signature folder", {},
            [](const Fixture& f) { overwrite(f.path(QStringLiteral("Contents/_CodeSignature/extra")), "x"); } },
        TamperCase { "a removed file", {},
            [](const Fixture& f) {
                ASSERT_TRUE(QFile::remove(f.path(QStringLiteral("Contents/Resources/data with spaces\nand 名字.txt"))));
            } },
        TamperCase { "a changed link target", {},
            [](const Fixture& f) { relink(f.path(resourceLink), QStringLiteral("../Info.plist")); } },
        TamperCase { "a file replaced by a link to it", {},
            [](const Fixture& f) {
                ASSERT_TRUE(QFile::rename(f.path(executable), f.path(QStringLiteral("Contents/MacOS/moved"))));
                ASSERT_EQ(symlink("moved", QFile::encodeName(f.path(executable)).constData()), 0);
            } },
        TamperCase { "a sealed link that points outside",
            [](const Fixture& f) { relink(f.path(resourceLink), QStringLiteral("../../../outside")); }, {} },
        TamperCase { "a sealed absolute link",
            [](const Fixture& f) { relink(f.path(resourceLink), QStringLiteral("/bin/sh")); }, {} },
        TamperCase { "a sealed link that leaves through another link",
            [](const Fixture& f) {
                ASSERT_EQ(symlink(".", QFile::encodeName(f.path(QStringLiteral("here"))).constData()), 0);
                relink(f.path(resourceLink), QStringLiteral("../../here/.."));
            },
            {} },
        TamperCase { "an executable bit removed", {},
            [](const Fixture& f) {
                ASSERT_TRUE(QFile::setPermissions(f.path(executable), QFile::ReadOwner | QFile::WriteOwner));
            } },
        TamperCase { "a signature another key made, naming the bundle's key", {},
            [](const Fixture& f) {
                const QString ownKey = f.path(QStringLiteral("Contents/_CodeSignature/SigningKey.pem"));
                QFile original(ownKey);
                ASSERT_TRUE(original.open(QIODevice::ReadOnly));
                const QByteArray ownPem = original.readAll();
                original.close();
                SigningKeyPair(f.folder, QStringLiteral("other")).sign(f.bundle);
                ASSERT_TRUE(QFile::remove(ownKey));
                overwrite(ownKey, ownPem);
            } },
        TamperCase { "a nested bundle tampered, the outer one signed again", {},
            [](const Fixture& f) {
                flipFirstByte(f.path(helper + QStringLiteral("/Contents/MacOS/Helper")));
                resignOuterOnly(f);
            } },
        TamperCase { "a nested bundle's signature removed, the outer one signed again", {},
            [](const Fixture& f) {
                ASSERT_TRUE(QDir(f.path(helper + QStringLiteral("/Contents/_CodeSignature"))).removeRecursively());
                resignOuterOnly(f);
            } }),
    [](const testing::TestParamInfo<TamperCase>& info) { return "case" + std::to_string(info.index); });

TEST_F(SignedBundle, UnsignedBundleFails) { EXPECT_EQ(codesignVerify(), 1); }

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

TEST_F(SignedBundle, SigningAgainAfterAChangeMakesTheBundleValidAgain)
{
    keys.sign(bundle);
    overwrite(path(QStringLiteral("Contents/Resources/added")), "x");
    ASSERT_EQ(codesignVerify(), 1);
    keys.sign(bundle);
    EXPECT_EQ(codesignVerify(), 0);
}

} // namespace
