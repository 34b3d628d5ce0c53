#pragma once

#include "base/Texts.h"

#include <QString>

// The user asked to quit during the attempt: "安装已取消". On purpose no std::exception, nor any
// type a stage catches to judge a failure: a handler of failures cannot take a cancellation for
// one, and it ends the attempt through all of them, since a cancelled step says nothing about the
// files it was working on.
class Cancelled {
public:
    const QString message = Texts::cancelled;
};
