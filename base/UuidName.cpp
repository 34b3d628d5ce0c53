/*
 * Makes upper-case UUID names and supplies the unanchored pattern that matches them.
 */
#include "base/UuidName.h"

#include <QUuid>

QString newUuidName() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

QString uuidNamePattern() { return QStringLiteral("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}"); }
