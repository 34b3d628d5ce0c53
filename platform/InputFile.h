#pragma once

#include <QString>

#include <cstddef>
#include <span>

// A file open for reading, closed when the object goes, whichever way the reader leaves.
class InputFile {
public:
    // Opens the file at `path`. Throws PlatformError naming the file when it cannot be opened.
    explicit InputFile(const QString& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Reads the next bytes into `buffer`, at most its size, and returns how many were read;
    // 0 at the end of the file. Throws PlatformError when the read fails.
    std::size_t read(std::span<std::byte> buffer);

private:
    const QString name; // the file's name, for error texts
    const int descriptor;
};
