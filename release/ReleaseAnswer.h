#pragma once

#include "release/DesktopRelease.h"

#include <QByteArray>
#include <QString>

// The release the installer accepts from the service's `answer` for `channel`: the first of the
// records for product "mirva", platform "macos" and `channel` with the highest build number, if
// its size is positive, its archive URL is https and names a .zip file, and its hash has 64
// hexadecimal digits. Reads no file and starts nothing. Any thread.
//
// Throws DecodingError when the answer is not JSON, has a bare value at the top or a record breaks
// a decoding rule, and InstallerError with
// ReleaseTexts::readFailed (an array at the top, a refused "code", no usable "data") or
// ReleaseTexts::noValidRelease (nothing for this machine, or the newest cannot be installed).
AcceptedRelease acceptedRelease(const QByteArray& answer, const QString& channel);
