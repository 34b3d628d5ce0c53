/*
 * Tests the text form of a bundle manifest from both sides: `manifestBytes` writes entries and
 * `parseManifest` reads them back or throws ToolError. Accepted input must survive a round trip
 * and come out as the exact documented lines. The limits shared with the bundle scan are tried at
 * their edge and one step beyond it, and a table of malformed manifests, most of them wrong in one
 * place, must be refused.
 */
#include "tools/signature/BundleManifest.h"
#include "tools/common/ToolError.h"
#include "tools/signature/BundleLimits.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using namespace std::string_literals;

// Has the form the parser takes, 64 lower-case hex digits; the table below has upper-case and
// short digests refused.
const std::string digest(64, 'a');
const std::string header = "mirva-bundle-manifest 1\n";

BundleEntry folderEntry(std::string path)
{
    return BundleEntry { .path = std::move(path), .kind = EntryKind::Directory };
}

BundleEntry fileEntry(std::string path, bool executable)
{
    return BundleEntry { .path = std::move(path), .kind = EntryKind::File, .executable = executable, .digest = digest };
}

BundleEntry linkEntry(std::string path, std::string target)
{
    return BundleEntry { .path = std::move(path), .kind = EntryKind::Link, .target = std::move(target) };
}

TEST(BundleManifest, NamesWithSpacesNewlinesAndAnyByteSurviveTheRoundTrip)
{
    // Must stand in ascending byte order, since the parser refuses entries out of order; 0xff
    // sorts last as an unsigned byte. The first file name holds a newline and `1:x`, which looks
    // like a length prefix, so a parser that split at separators instead of counting bytes would
    // fail here.
    const std::vector<BundleEntry> entries { folderEntry("Contents"),
        fileEntry("Contents/a name\nwith 2 lines 1:x", true), linkEntry("Contents/link\n", "../other name\n"),
        fileEntry("Contents/名字 \t.txt", false), fileEntry("Contents/\xff\x01", false) };
    const std::string bytes = manifestBytes(entries);
    const std::vector<BundleEntry> parsed = parseManifest(bytes);
    ASSERT_EQ(parsed.size(), entries.size());
    for (size_t index = 0; index < entries.size(); ++index) {
        EXPECT_EQ(parsed[index].path, entries[index].path);
        EXPECT_EQ(parsed[index].kind, entries[index].kind);
        EXPECT_EQ(parsed[index].executable, entries[index].executable);
        EXPECT_EQ(parsed[index].digest, entries[index].digest);
        EXPECT_EQ(parsed[index].target, entries[index].target);
    }
    // Writing the parsed entries again must give the same bytes, so an entry list has one written
    // form.
    EXPECT_EQ(manifestBytes(parsed), bytes);
    // The size functions must add up to what is really written, or a size worked out in advance
    // would be wrong.
    size_t lineSizes = manifestHeaderSize();
    for (const BundleEntry& entry : entries)
        lineSizes += manifestLineSize(entry);
    EXPECT_EQ(lineSizes, bytes.size());
}

// `count` folders with names of one width, so that they stand in order.
std::string manifestOfFolders(size_t count)
{
    std::string bytes = header;
    char line[32];
    for (size_t index = 0; index < count; ++index) {
        // A line is 14 characters, well within the buffer. The fixed prefix 7 holds for indexes up
        // to 9,999,999; a larger one would print eight digits and no longer match it.
        std::snprintf(line, sizeof line, "dir 7:%07zu\n", index);
        bytes += line;
    }
    return bytes;
}

TEST(BundleManifest, HoldsAsManyEntriesAsAScanAllowsAndNotOneMore)
{
    EXPECT_EQ(parseManifest(manifestOfFolders(maxEntries)).size(), maxEntries);
    try {
        parseManifest(manifestOfFolders(maxEntries + 1));
        ADD_FAILURE() << "accepted";
    } catch (const ToolError& error) {
        EXPECT_STREQ(error.what(), "manifest: too many entries");
    }
}

TEST(BundleManifest, LargerThanAManifestMayBeIsRefusedBeforeItsEntriesAreRead)
{
    try {
        // Over the limit by the length of the header. The filler is no valid entry either, so
        // getting this message rather than one about a bad line shows that the size is checked
        // first.
        parseManifest(header + std::string(maxManifestSize, 'x'));
        ADD_FAILURE() << "accepted";
    } catch (const ToolError& error) {
        EXPECT_STREQ(error.what(), "manifest: too large");
    }
}

TEST(BundleManifest, NamesAsLongAsAScanAllowsAndNotOneByteMore)
{
    const std::string longest(maxBundlePathLength, 'a');
    EXPECT_EQ(parseManifest(manifestBytes({ folderEntry(longest) })).front().path, longest);
    // Both calls stand inside the macro, so a refusal by the writer passes as well as one by the
    // parser.
    EXPECT_THROW(parseManifest(manifestBytes({ folderEntry(longest + "a") })), ToolError);
}

TEST(BundleManifest, WritesTheDocumentedLines)
{
    // Lengths count the bytes of the name alone: `C/x y` is 5, its space included.
    EXPECT_EQ(manifestBytes({ folderEntry("C"), linkEntry("C/l", "x y"), fileEntry("C/x y", true) }),
        header + "dir 1:C\nlink 3:C/l 3:x y\nfile x " + digest + " 5:C/x y\n");
}

struct RefusedCase {
    const char* name;
    std::string bytes;
};

class RefusedManifest : public testing::TestWithParam<RefusedCase> { };

TEST_P(RefusedManifest, IsRejected) { EXPECT_THROW(parseManifest(GetParam().bytes), ToolError) << GetParam().name; }

// The length prefixes in the path cases are right (`a/../` is 5 bytes), so the path itself is what
// gets refused. The huge length does not fit in 64 bits. The NUL case needs the `s` suffix: a
// plain literal would end at the NUL and be refused for being cut short instead.
INSTANTIATE_TEST_SUITE_P(Cases, RefusedManifest,
    testing::Values(RefusedCase { "empty", "" }, RefusedCase { "other header", "mirva-bundle-manifest 2\n" },
        RefusedCase { "path with ..", header + "dir 5:a/../\n" }, RefusedCase { "parent path", header + "dir 2:..\n" },
        RefusedCase { "absolute path", header + "dir 4:/etc\n" },
        RefusedCase { "empty component", header + "dir 3:a//\n" },
        RefusedCase { "dot component", header + "dir 3:./a\n" },
        RefusedCase { "out of order", header + "dir 1:b\ndir 1:a\n" },
        RefusedCase { "repeated", header + "dir 1:a\ndir 1:a\n" },
        RefusedCase { "length past the end", header + "dir 9:a\n" },
        RefusedCase { "length with a leading zero", header + "dir 01:a\n" },
        RefusedCase { "zero length", header + "dir 0:\n" },
        RefusedCase { "huge length", header + "dir 99999999999999999999:a\n" },
        RefusedCase { "NUL in a name", header + "dir 3:a\0b\n"s },
        RefusedCase { "upper-case digest", header + "file - " + std::string(64, 'A') + " 1:a\n" },
        RefusedCase { "short digest", header + "file - abc 1:a\n" },
        RefusedCase { "unknown mode", header + "file s " + digest + " 1:a\n" },
        RefusedCase { "unknown kind", header + "fifo 1:a\n" },
        RefusedCase { "link without target", header + "link 1:a\n" },
        RefusedCase { "missing final newline", header + "dir 1:a" },
        RefusedCase { "trailing bytes", header + "dir 1:a\nx" }),
    [](const testing::TestParamInfo<RefusedCase>& info) { return "case" + std::to_string(info.index); });

} // namespace
