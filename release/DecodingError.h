#pragma once

#include "platform/PlatformError.h"

#include <QString>

// The release service's answer is no JSON document, or holds a value where a release record
// needs another: what the JSON parser and the record decoder report, in the user's language. It
// is no condition of the installer's own, so it travels to the user unchanged, as an error of the
// platform does. Any thread.
class DecodingError : public PlatformError {
public:
    using PlatformError::PlatformError;
};
