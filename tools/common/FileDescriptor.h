/*
 * Move-only ownership of a descriptor number; a negative number means none is held.
 */
#pragma once

// Owns one open file descriptor and closes it when destroyed.
class FileDescriptor {
public:
    FileDescriptor() = default;
    // Accepts the -1 of a failed open(), which isOpen() then reports.
    explicit FileDescriptor(int descriptor);
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept;
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    // Lends the number; this object still closes it.
    int get() const { return descriptor; }
    bool isOpen() const { return descriptor >= 0; }

private:
    int descriptor = -1;
};
