#pragma once

#include "base/InstallerError.h"
#include "base/Texts.h"

// The user asked to quit during the attempt: "安装已取消". Whoever catches errors in general to
// decide what a failure means lets this one through, since a cancelled step says nothing about
// the files it was working on.
class Cancelled : public InstallerError {
public:
    Cancelled()
        : InstallerError(Texts::cancelled)
    {
    }
};
