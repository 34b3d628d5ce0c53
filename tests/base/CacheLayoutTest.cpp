#include "base/CacheLayout.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

const QString digest = QStringLiteral("9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08");
const QString uuid = QStringLiteral("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");

struct Kinds {
    bool answer;
    bool archive;
    bool staging;
};

Kinds kindsOf(const QString& name)
{
    return { CacheLayout::isAnswerFileName(name), CacheLayout::isArchiveFileName(name),
        CacheLayout::isStagingFolderName(name) };
}

// Every name the layout makes is taken for its own kind and no other, so that clearing the
// leftovers of one kind never removes the files of another; and a new name is new each time.
TEST(CacheLayout, EachNameItMakesIsOfItsOwnKindOnly)
{
    const struct {
        const char* kind;
        QString name;
        Kinds expected;
    } made[] = {
        { "answer", CacheLayout::newAnswerFileName(), { true, false, false } },
        { "archive", CacheLayout::archiveFileName(digest), { false, true, false } },
        { "partial", CacheLayout::partialFileName(digest), { false, true, false } },
        { "staging", CacheLayout::newStagingFolderName(), { false, false, true } },
        // Kept from one attempt to the next: no clearing of leftovers may take it.
        { "accepted releases", CacheLayout::acceptedReleasesFileName(), { false, false, false } },
    };
    for (const auto& name : made) {
        SCOPED_TRACE(name.kind);
        const Kinds kinds = kindsOf(name.name);
        EXPECT_EQ(kinds.answer, name.expected.answer) << name.name.toStdString();
        EXPECT_EQ(kinds.archive, name.expected.archive) << name.name.toStdString();
        EXPECT_EQ(kinds.staging, name.expected.staging) << name.name.toStdString();
    }
    EXPECT_NE(CacheLayout::newAnswerFileName(), CacheLayout::newAnswerFileName());
    EXPECT_NE(CacheLayout::newStagingFolderName(), CacheLayout::newStagingFolderName());
}

// A name that only resembles one of the layout's is someone else's and of no kind.
TEST(CacheLayout, NamesThatOnlyResembleItsOwnAreOfNoKind)
{
    for (const QString& name : { uuid.toLower(), uuid + QStringLiteral(".json"),
             QStringLiteral("release-") + uuid.toLower() + QStringLiteral(".json"),
             QStringLiteral("release-") + uuid + QStringLiteral(".json.zip"), digest + QStringLiteral(".zip"),
             digest.toLower().left(63) + QStringLiteral(".zip"),
             CacheLayout::partialFileName(digest) + QStringLiteral(".1"),
             QStringLiteral("x") + CacheLayout::archiveFileName(digest) }) {
        SCOPED_TRACE(name.toStdString());
        const Kinds kinds = kindsOf(name);
        EXPECT_FALSE(kinds.answer || kinds.archive || kinds.staging);
    }
}

} // namespace
