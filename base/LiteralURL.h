#pragma once

#include <QString>

// `url` as curl must be given it to fetch exactly that one location: curl reads "[1-3]" and
// "{a,b}" in a URL as a list of URLs to fetch in turn, so every "[", "]", "{" and "}" after the
// host is percent-encoded. Brackets of an IPv6 host stay as they are. Any thread.
QString literalURL(const QString& url);
