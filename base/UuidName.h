#pragma once

#include <QString>

// Names the installer gives what it leaves in the cache folder for one attempt: a fresh random
// UUID in upper case, so that a later run tells its own leftovers from anything else there.

// A new such name.
QString newUuidName();

// The regular expression that matches exactly such a name, to be anchored or embedded.
QString uuidNamePattern();
