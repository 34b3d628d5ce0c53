#pragma once

#include <string>

// Whether `name`, an entry of a folder of public keys (the trust store, the record keys), names a
// key file: "*.pem", not hidden, so that an editor's or a copy's temporary files never count.
inline bool isKeyFileName(const std::string& name)
{
    return name.size() > 4 && name.front() != '.' && name.ends_with(".pem");
}
