/*
 * Computes salted MD5 password hashes in crypt(3) text form, plus a plain SHA-1 helper. hash
 * shortens the salt with prepareSalt, mixes password, magic and salt into a first digest,
 * stretches it over 1000 rounds and writes the 16 bytes with to64. The order of the addData calls
 * and of the output bytes is part of the format, so a change breaks every comparison with existing
 * hashes.
 */
#include "Md5Crypt.h"

#include <QCryptographicHash>

namespace Md5Crypt {

namespace {
constexpr char kItoa64[] = "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr char kMagic[] = "$1$";

// Writes n characters, lowest six bits first: v = 1 with n = 2 gives "/.".
void to64(QByteArray &out, quint32 v, int n)
{
    while (n-- > 0) {
        out += kItoa64[v & 0x3f];
        v >>= 6;
    }
}

quint32 b(const QByteArray &f, int i)
{
    return static_cast<quint8>(f.at(i));
}
} // namespace

QString prepareSalt(const QString &salt)
{
    QString s = salt;
    if (s.startsWith(QLatin1String(kMagic)))
        s = s.mid(3);
    const int dollar = s.indexOf(QLatin1Char('$'));
    if (dollar >= 0)
        s = s.left(dollar);
    if (s.size() > 8)
        s = s.left(8);
    return s;
}

QString hash(const QString &password, const QString &salt)
{
    const QString preparedSalt = prepareSalt(salt);
    const QByteArray pw = password.toUtf8();
    const QByteArray sl = preparedSalt.toUtf8();

    QCryptographicHash ctx(QCryptographicHash::Md5);
    ctx.addData(pw);
    ctx.addData(QByteArrayView(kMagic));
    ctx.addData(sl);

    QCryptographicHash alt(QCryptographicHash::Md5);
    alt.addData(pw);
    alt.addData(sl);
    alt.addData(pw);
    const QByteArray altResult = alt.result();

    // Adds as many bytes of the second digest as the password has: a length of 20 takes 16, then
    // 4.
    for (qsizetype pl = pw.size(); pl > 0; pl -= 16)
        ctx.addData(QByteArrayView(altResult.constData(), qMin<qsizetype>(16, pl)));

    // Walks the bits of the password length from the lowest: length 5 (binary 101) adds a zero
    // byte, the first password byte, a zero byte. An empty password skips both loops.
    for (qsizetype i = pw.size(); i != 0; i >>= 1) {
        if (i & 1)
            ctx.addData(QByteArrayView("\0", 1));
        else
            ctx.addData(QByteArrayView(pw.constData(), 1));
    }
    QByteArray final = ctx.result();

    // Round 0 hashes digest and password; round 1 hashes password, salt, password, digest.
    for (int i = 0; i < 1000; ++i) {
        QCryptographicHash round(QCryptographicHash::Md5);
        if (i & 1)
            round.addData(pw);
        else
            round.addData(final);
        if (i % 3)
            round.addData(sl);
        if (i % 7)
            round.addData(pw);
        if (i & 1)
            round.addData(final);
        else
            round.addData(pw);
        final = round.result();
    }

    QByteArray out = QByteArray(kMagic) + sl + '$';
    // Five groups of three bytes in a fixed, shuffled order give 20 characters; the leftover byte
    // 11 gives the last 2.
    to64(out, (b(final, 0) << 16) | (b(final, 6) << 8) | b(final, 12), 4);
    to64(out, (b(final, 1) << 16) | (b(final, 7) << 8) | b(final, 13), 4);
    to64(out, (b(final, 2) << 16) | (b(final, 8) << 8) | b(final, 14), 4);
    to64(out, (b(final, 3) << 16) | (b(final, 9) << 8) | b(final, 15), 4);
    to64(out, (b(final, 4) << 16) | (b(final, 10) << 8) | b(final, 5), 4);
    to64(out, b(final, 11), 2);
    return QString::fromUtf8(out);
}

QString sha1Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}

} // namespace Md5Crypt
