#pragma once

// A lower layer's header that includes the window: the layer check must refuse it.
#include "BuildSettings.h"
#include "platform/Bundle.h"
#include "ui/InstallerWindow.h"
#include <QString>
