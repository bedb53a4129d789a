#pragma once

#include <QString>

// The FreeBSD "$1$" MD5-based password hash (crypt(3) with the "$1$" magic).
namespace Md5Crypt {
// Salt as the hash uses it: a leading "$1$" removed, only the part before a
// further "$", at most 8 characters.
QString prepareSalt(const QString &salt);
// "$1$" + prepared salt + "$" + 22 hash characters.
QString hash(const QString &password, const QString &salt);
// Lower-case hexadecimal SHA-1 of the UTF-8 bytes of text.
QString sha1Hex(const QString &text);
}
