#pragma once

#include <QString>

// What the installer keeps in its cache folder, by name: the release service's answer while a
// query runs, the archive of a release with its partial download, the folder an attempt unpacks
// into, and the signed records it accepted last. The parts that write there and the parts that
// clear what earlier runs left ask here, so that they agree on every name and no name of one kind
// is taken for another. Names only, without the folder. Any thread.
namespace CacheLayout {
// A new name for the file that receives one query's answer: "release-" + a fresh random UUID in
// upper case + ".json".
QString newAnswerFileName();
// Whether `name` is exactly such a name.
bool isAnswerFileName(const QString& name);

// The archive of the release whose SHA-256 is `packageHash`: the digest in lower case + ".zip",
// so that the files of other releases never collide with it.
QString archiveFileName(const QString& packageHash);
// That archive while it is fetched: the archive's name + ".partial".
QString partialFileName(const QString& packageHash);
// Whether `name` is the archive or the partial file of any release: exactly 64 lower-case
// hexadecimal digits and ".zip" or ".zip.partial".
bool isArchiveFileName(const QString& name);

// A new name for the folder that one attempt unpacks into: a fresh random UUID in upper case.
QString newStagingFolderName();
// Whether `name` is exactly such a name.
bool isStagingFolderName(const QString& name);

// The file that keeps the signed release records accepted last: "accepted-releases.json"; and the
// template (for QTemporaryFile) of the file it is written into before it takes that name.
QString acceptedReleasesFileName();
QString acceptedReleasesTemporaryTemplate();
} // namespace CacheLayout
