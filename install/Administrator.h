#pragma once

#include <QString>

// Any thread. Whether installing `target` inside `destination` needs administrator rights: the
// nearest existing folder on the way up from `destination` is not writable for this user, or the
// target exists and is not writable. Looks only at existence and the user's write permission.
bool needsAdministrator(const QString& destination, const QString& target);
