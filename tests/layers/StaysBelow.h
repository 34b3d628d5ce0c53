#pragma once

// A header that includes only its own layer, the tools and generated headers: the check passes it.
#include "BuildSettings.h"
#include "platform/Bundle.h"
#include "tools/common/FileDescriptor.h"
#include <QString>
