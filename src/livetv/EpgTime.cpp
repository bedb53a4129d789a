/*
 * Reduces channel ids to ASCII letters and digits and turns XMLTV times into milliseconds since
 * the epoch. One template does the time parsing for both UTF-16 text and raw bytes, with the
 * unit() overloads reading a character of either. parseDate() only wraps the millisecond result in
 * a QDateTime.
 */
#include "EpgTime.h"



QString Epg::normalizeChannelId(QStringView id)
{
    QString out;
    out.reserve(id.size());
    for (QChar qc : id) {
        char16_t c = qc.unicode();
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            out.append(QChar(c));
        else if (c > 0x7F) {
            // Lower-casing may turn a few non-ASCII letters into ASCII ones
            // (KELVIN SIGN -> "k", LATIN CAPITAL I WITH DOT ABOVE -> "i" + mark).
            const QString lower = QString(qc).toLower();
            for (QChar l : lower)
                if ((l >= u'a' && l <= u'z') || (l >= u'0' && l <= u'9'))
                    out.append(l);
        }
    }
    return out;
}

namespace {
inline int unit(QChar c)
{
    return c.unicode();
}

inline int unit(char c)
{
    return uchar(c);
}

template <typename View>
bool digits(View s, qsizetype from, qsizetype count, int *value)
{
    // Checked first, so a cut offset such as " +0" fails here instead of reading past the end.
    if (from + count > s.size())
        return false;
    int v = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const int c = unit(s[i]);
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    *value = v;
    return true;
}

template <typename View, typename Needle>
std::optional<qint64> parseXmltvTime(View text, Needle plus, Needle minus)
{
    if (text.size() < 14)
        return std::nullopt;
    int y, mo, d, h, mi, s;
    if (!digits(text, 0, 4, &y) || !digits(text, 4, 2, &mo) || !digits(text, 6, 2, &d) || !digits(text, 8, 2, &h)
        || !digits(text, 10, 2, &mi) || !digits(text, 12, 2, &s))
        return std::nullopt;
    // Impossible dates such as 30 February stop here, so toJulianDay() gets a real day.
    if (!QDate::isValid(y, mo, d) || !QTime::isValid(h, mi, s))
        return std::nullopt;
    constexpr qint64 kUnixEpochJulianDay = 2440588;
    qint64 ms = ((QDate(y, mo, d).toJulianDay() - kUnixEpochJulianDay) * 86400 + h * 3600 + mi * 60 + s) * 1000;
    // An offset ahead of UTC is subtracted: "20240101120000 +0100" becomes 11:00 UTC, while "
    // -0500" adds five hours. Text without either sign counts as UTC.
    qsizetype at = text.indexOf(plus);
    int sign = -1;
    if (at < 0) {
        at = text.indexOf(minus);
        sign = 1;
    }
    if (at >= 0) {
        int hours;
        // at is the space, so at + 2 is the first digit after the sign.
        if (!digits(text, at + 2, 2, &hours))
            return std::nullopt;
        ms += sign * qint64(hours) * 3600 * 1000;
    }
    return ms;
}
} // namespace

std::optional<qint64> Epg::parseDateMs(QStringView text)
{
    return parseXmltvTime(text, QStringView(u" +"), QStringView(u" -"));
}

std::optional<qint64> Epg::parseDateMs(QByteArrayView text)
{
    return parseXmltvTime(text, QByteArrayView(" +"), QByteArrayView(" -"));
}

std::optional<QDateTime> Epg::parseDate(QStringView text)
{
    const auto ms = parseDateMs(text);
    if (!ms)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*ms);
}
