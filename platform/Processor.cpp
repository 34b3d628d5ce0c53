/*
 * Compares the kernel's machine name; a failed uname counts as not ARM.
 */
#include "platform/Processor.h"

#include <sys/utsname.h>

#include <cstring>

bool processorIsArm64()
{
    utsname names {};
    if (uname(&names) != 0)
        return false;
    return std::strcmp(names.machine, "aarch64") == 0;
}
