/*
 * Builds serialized folder trees in memory, hands them to receiveTree and checks what then stands
 * on disk, or that a ToolError comes instead. StreamBytes assembles the records, and the fixture
 * passes them on through a file, together with a descriptor of the target folder. The refusal
 * suite runs one check over a table of malformed or oversized streams, each with its own bounds.
 * The last test takes its bytes from sendTree, so that both sides of the format are held against
 * each other. Stream, target and source tree share one temporary folder per test.
 */
#include "tools/install-bundle/TreeStream.h"
#include "tests/support/QtPrinters.h"
#include "tools/common/FileDescriptor.h"
#include "tools/common/ToolError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>

namespace {

// A stream as a reader would send it, record by record, faulty ones included.
class StreamBytes {
public:
    // Opens a folder: the entries that follow lie in it until the matching up(). The top folder is
    // sent with an empty name, since receiveTree is given the copy's name itself. A folder "a"
    // takes 1 + 4 + 4 + 1 = 10 bytes: kind, mode, name length and name.
    StreamBytes& folder(uint32_t mode, const std::string& name)
    {
        kind(treeStream::folder).number(mode).text(name);
        return *this;
    }
    // The declared size is separate from the content, so that a stream can promise more than it
    // carries: "cut" below declares 1000 bytes and brings 9. The size takes eight bytes, while
    // modes and name lengths take four.
    StreamBytes& file(uint32_t mode, const std::string& name, const std::string& content, uint64_t declaredSize)
    {
        kind(treeStream::file).number(mode).text(name);
        bytes.append(reinterpret_cast<const char*>(&declaredSize), sizeof declaredSize);
        bytes.append(content.data(), qsizetype(content.size()));
        return *this;
    }
    StreamBytes& file(uint32_t mode, const std::string& name, const std::string& content)
    {
        return file(mode, name, content, content.size());
    }
    StreamBytes& link(const std::string& name, const std::string& target)
    {
        kind(treeStream::link).text(name).text(target);
        return *this;
    }
    StreamBytes& up() { return kind(treeStream::up); }
    StreamBytes& end() { return kind(treeStream::end); }

    QByteArray bytes;

private:
    StreamBytes& kind(char value)
    {
        bytes.append(value);
        return *this;
    }
    // Numbers go out in the machine's own byte order, so the bytes suit only a receiver that reads
    // them the same way.
    StreamBytes& number(uint32_t value)
    {
        bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
        return *this;
    }
    // The length counts bytes, and a NUL does not end the text: "a\0b" goes out as the length 3
    // and all three bytes.
    StreamBytes& text(const std::string& value)
    {
        number(uint32_t(value.size()));
        bytes.append(value.data(), qsizetype(value.size()));
        return *this;
    }
};

// The stream's bytes in a file, to read from as from the reader's pipe.
FileDescriptor streamFile(const QTemporaryDir& folder, const QByteArray& bytes)
{
    const QString path = folder.filePath(QStringLiteral("stream"));
    QFile file(path);
    // An EXPECT, because ASSERT macros return without a value and so cannot stand in a function
    // that returns one.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    // Closing flushes QFile's buffer; a descriptor opened before that could find the stream cut
    // short.
    file.close();
    return FileDescriptor(open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
}

class TreeStreamTest : public testing::Test {
protected:
    // Writes the tree of `stream` as "Copy.app" into the folder "into", within `bounds`.
    void receive(const QByteArray& stream, TreeBounds bounds = { 1ULL << 30, 16 })
    {
        // A failure here leaves only receive(), not the test that called it.
        ASSERT_TRUE(QDir().mkpath(into()));
        const FileDescriptor in = streamFile(work, stream);
        const FileDescriptor folder(open(QFile::encodeName(into()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        receiveTree(in.get(), folder.get(), "Copy.app", bounds, [this] { ++entriesWritten; });
    }

    QString into() const { return work.filePath(QStringLiteral("into")); }
    QString copy(const QString& relative = {}) const
    {
        return into() + QStringLiteral("/Copy.app") + (relative.isEmpty() ? QString() : QLatin1Char('/') + relative);
    }
    static mode_t modeOf(const QString& path)
    {
        // lstat does not follow links, so a link in place of an expected file would show its own
        // mode. The mask 07777 keeps the set-ID and sticky bits in the comparison: a leftover
        // 04000 would make 04755, not 0755.
        struct stat status { };
        EXPECT_EQ(lstat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
        return status.st_mode & 07777;
    }

    QTemporaryDir work;
    int entriesWritten = 0;
};

// What the writer keeps of a whole tree: folders, files and links as sent, with neither set-ID,
// sticky, group- nor other-write bits.
TEST_F(TreeStreamTest, WritesTheTreeWithTheOwnersWriteBitOnly)
{
    receive(StreamBytes()
                .folder(0777, "")
                .folder(02775, "Contents")
                .file(04777, "run", "#!/bin/sh\n")
                .file(0664, "notes.txt", std::string(100000, 'n'))
                .link("current", "run")
                .folder(0700, "empty")
                .up()
                .up()
                .up()
                .end()
                .bytes);
    // Each expected mode is the sent one without 07022: 02775 and 04777 both become 0755, 0664
    // becomes 0644, and 0700 has nothing to lose.
    EXPECT_EQ(modeOf(copy()), 0755u);
    EXPECT_EQ(modeOf(copy(QStringLiteral("Contents"))), 0755u);
    EXPECT_EQ(modeOf(copy(QStringLiteral("Contents/run"))), 0755u);
    EXPECT_EQ(modeOf(copy(QStringLiteral("Contents/notes.txt"))), 0644u);
    EXPECT_EQ(modeOf(copy(QStringLiteral("Contents/empty"))), 0700u);
    EXPECT_EQ(QFileInfo(copy(QStringLiteral("Contents/notes.txt"))).size(), 100000);
    // symLinkTarget() gives an absolute path, so the relative target "run" comes back resolved
    // against the link's folder.
    EXPECT_EQ(
        QFileInfo(copy(QStringLiteral("Contents/current"))).symLinkTarget(), copy(QStringLiteral("Contents/run")));
    // The top folder counts as an entry beside Contents, run, notes.txt, current and empty; the up
    // and end records do not.
    EXPECT_EQ(entriesWritten, 6);
}

// The name also becomes the last part of the test's name, so it must be unique and consist of
// letters, digits or underscores.
struct FaultyStream {
    const char* name;
    QByteArray stream;
    TreeBounds bounds;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FaultyStream.
void PrintTo(const FaultyStream& stream, std::ostream* out) { *out << stream.name; }

class TreeStreamRefusal : public TreeStreamTest, public testing::WithParamInterface<FaultyStream> { };

// A stream from a reader that lies or breaks is refused, and nothing is written beside the copy.
TEST_P(TreeStreamRefusal, RefusesAndWritesNothingOutsideTheCopy)
{
    EXPECT_THROW(receive(GetParam().stream, GetParam().bounds), ToolError);
    // Every stream in the table begins with a valid top folder, so the copy itself is there even
    // after a refusal. QDir::System brings dangling links into the list as well.
    EXPECT_EQ(QDir(into()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("Copy.app") });
    // "../escaped" from the copy's top would land in "into", where the list above shows it; this
    // looks one level further up.
    EXPECT_FALSE(QFileInfo::exists(work.filePath(QStringLiteral("escaped"))));
}

const TreeBounds roomy { 1ULL << 30, 16 };

// Closes the top folder and the stream properly around the entries, so that a refusal comes from
// the entries and not from a missing end.
QByteArray inTop(const std::function<void(StreamBytes&)>& entries)
{
    StreamBytes stream;
    stream.folder(0755, "");
    entries(stream);
    return stream.up().end().bytes;
}

// In SameNameTwice the link comes first, so a writer that followed it would write to the link's
// target. FoldersTooDeep has four folders open at once, the top one included, against a bound of
// 3. FileBeyondTheRoom declares 2^40 bytes against a bound of 2^20 and sends none of them, so the
// declared size alone must be enough for the refusal.
INSTANTIATE_TEST_SUITE_P(Streams, TreeStreamRefusal,
    testing::Values(
        FaultyStream { "NameWithASlash", inTop([](StreamBytes& s) { s.file(0644, "../escaped", "x"); }), roomy },
        FaultyStream { "DotDotFolder",
            inTop([](StreamBytes& s) { s.folder(0755, "..").file(0644, "escaped", "x").up(); }), roomy },
        FaultyStream {
            "NameWithANul", inTop([](StreamBytes& s) { s.file(0644, std::string("a\0b", 3), "x"); }), roomy },
        FaultyStream { "EmptyName", inTop([](StreamBytes& s) { s.file(0644, "", "x"); }), roomy },
        FaultyStream { "SameNameTwice",
            inTop([](StreamBytes& s) { s.link("Info.plist", "/etc/passwd").file(0644, "Info.plist", "x"); }), roomy },
        FaultyStream { "FoldersTooDeep",
            inTop([](StreamBytes& s) { s.folder(0755, "a").folder(0755, "b").folder(0755, "c").up().up().up(); }),
            { 1ULL << 30, 3 } },
        FaultyStream { "FileBeyondTheRoom",
            inTop([](StreamBytes& s) { s.file(0644, "big", std::string(), uint64_t(1) << 40); }), { 1ULL << 20, 16 } },
        FaultyStream { "EntriesBeyondTheRoom", inTop([](StreamBytes& s) {
                          // These files have no content, so the bound of 100000 is passed only if
                          // entries themselves use up room: about 2500 each for 40 of them.
                          for (int index = 0; index < 40; ++index)
                              s.file(0644, "f" + std::to_string(index), "");
                      }),
            { 100000, 16 } },
        FaultyStream {
            "EndsInsideAFile", StreamBytes().folder(0755, "").file(0644, "cut", "only this", 1000).bytes, roomy },
        FaultyStream { "EndsWithoutItsEndRecord", StreamBytes().folder(0755, "").up().bytes, roomy },
        FaultyStream { "UnknownRecord", inTop([](StreamBytes& s) { s.bytes.append('Z'); }), roomy }),
    [](const testing::TestParamInfo<FaultyStream>& info) { return std::string(info.param.name); });

// What the reader sends of a real folder comes out the same on the writer's side; a FIFO stops it.
TEST_F(TreeStreamTest, ReaderAndWriterAgreeOnARealTree)
{
    const QString source = work.filePath(QStringLiteral("source"));
    ASSERT_TRUE(QDir().mkpath(source + QStringLiteral("/Contents/MacOS")));
    QFile file(source + QStringLiteral("/Contents/MacOS/run"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(200000, 'r'));
    file.close();
    ASSERT_TRUE(QFile::link(QStringLiteral("MacOS/run"), source + QStringLiteral("/Contents/link")));
    const FileDescriptor top(open(QFile::encodeName(source).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const FileDescriptor out(open(QFile::encodeName(work.filePath(QStringLiteral("sent"))).constData(),
        O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    // The descriptor stands at the end of the file afterwards, so the bytes are read back through
    // a second opening that starts at the beginning.
    sendTree(top.get(), out.get());
    QFile sent(work.filePath(QStringLiteral("sent")));
    ASSERT_TRUE(sent.open(QIODevice::ReadOnly));
    receive(sent.readAll());
    QFile copied(copy(QStringLiteral("Contents/MacOS/run")));
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), QByteArray(200000, 'r'));
    EXPECT_EQ(
        QFileInfo(copy(QStringLiteral("Contents/link"))).symLinkTarget(), copy(QStringLiteral("Contents/MacOS/run")));

    // The format has records for folders, files and links only. sendTree must throw at the FIFO
    // rather than leave it out, and it has to list the tree afresh from the same top descriptor to
    // meet it. What it writes to `out` no longer matters, as the first stream has been read
    // already.
    ASSERT_EQ(mkfifo(QFile::encodeName(source + QStringLiteral("/Contents/fifo")).constData(), 0600), 0);
    EXPECT_THROW(sendTree(top.get(), out.get()), ToolError);
}

} // namespace
