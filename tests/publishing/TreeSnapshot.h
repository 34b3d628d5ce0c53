#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// Everything below `folder`, links not followed: each relative path with what it is, its
// permission bits and its bytes (a file's SHA-256 digest, a link's target). Two equal snapshots
// mean byte-identical trees. Paths starting with one of `leftOut` are not listed.
QMap<QString, QString> treeSnapshot(const QString& folder, const QStringList& leftOut = {});
