#pragma once

#include <QString>

// A system library opened on first use by its soname, fixed when the installer is built, rather
// than linked: the dynamic loader maps and relocates every linked library before main, in front
// of the window's first frame, even one that only a later installation attempt needs. The library
// stays loaded until the process ends.
class SharedLibrary {
public:
    // Any thread. Opens `soname` (e.g. "libcrypto.so.3") through the dynamic loader's usual
    // search, as a linked library would be found. Throws PlatformError with `failure` when it
    // cannot.
    SharedLibrary(const char* soname, const QString& failure);

    // The library's function `name`, of the type `Function` that its header declares. Throws
    // PlatformError with the failure text when the library lacks it.
    template <typename Function> Function* function(const char* name) const
    {
        return reinterpret_cast<Function*>(symbol(name));
    }

private:
    void* symbol(const char* name) const;

    void* handle;
    QString failure;
};
