/*
 * Loads a library at run time and reports a failed load or lookup with the same text.
 */
#include "platform/SharedLibrary.h"

#include "platform/PlatformError.h"

#include <dlfcn.h>

// RTLD_NOW makes unresolved functions fail here, not at a later call.
SharedLibrary::SharedLibrary(const char* soname, const QString& failure)
    : handle(dlopen(soname, RTLD_NOW | RTLD_LOCAL))
    , failure(failure)
{
    if (!handle)
        throw PlatformError(failure);
}

void* SharedLibrary::symbol(const char* name) const
{
    void* const address = dlsym(handle, name);
    if (!address)
        throw PlatformError(failure);
    return address;
}
