/*
 * Turns loosely typed input from QML or the command line into a PlaybackRequest and judges whether
 * its address may be played. fromMap walks the properties declared in the header and writes those
 * present in the map. The channel list passes through setChannelMaps on the way in and channelMaps
 * on the way out. addressProblem returns an empty string for an acceptable address and a Czech
 * sentence otherwise.
 */
#include "PlaybackRequest.h"

#include <QJSValue>
#include <QMetaProperty>
#include <QUrl>

namespace {
// QML screens may hand the player a plain object with the request's keys.
void registerConversions()
{
    // With these converters a QVariant holding a map or a JS object can be converted straight to a
    // PlaybackRequest.
    QMetaType::registerConverter<QVariantMap, PlaybackRequest>(&PlaybackRequest::fromMap);
    QMetaType::registerConverter<QJSValue, PlaybackRequest>(
        [](const QJSValue &value) { return PlaybackRequest::fromMap(value.toVariant().toMap()); });
}
// Runs when the application object is constructed, or at load time if one already exists, so
// nobody has to call it.
Q_CONSTRUCTOR_FUNCTION(registerConversions)

QString text(const QVariantMap &map, const char *key)
{
    return map.value(QLatin1String(key)).toString();
}
} // namespace

QVariantList PlaybackRequest::channelMaps() const
{
    QVariantList out;
    for (const LiveChannel &c : channels)
        out.append(QVariantMap{{QStringLiteral("name"), c.name},
                               {QStringLiteral("url"), c.url},
                               {QStringLiteral("logo"), c.logo.value_or(QString())},
                               {QStringLiteral("epgId"), c.epgId}});
    return out;
}

void PlaybackRequest::setChannelMaps(const QVariantList &maps)
{
    channels.clear();
    for (const QVariant &v : maps) {
        const QVariantMap m = v.toMap();
        LiveChannel c;
        c.url = text(m, "url");
        // The maps carry no id key, so the address doubles as the channel's id.
        c.id = c.url;
        c.name = text(m, "name");
        const QString logo = text(m, "logo");
        // An empty logo stays unset, so channelMaps() gives it back as an empty string.
        if (!logo.isEmpty())
            c.logo = logo;
        c.epgId = text(m, "epgId");
        channels.append(c);
    }
}

const QStringList &PlaybackRequest::networkSchemes()
{
    static const QStringList schemes{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("udp"),
                                     QStringLiteral("rtp"),  QStringLiteral("rtsp"),  QStringLiteral("rtmp")};
    return schemes;
}

QString PlaybackRequest::addressProblem(const QString &address, bool localFileAllowed)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("Chybí adresa streamu.");
    // A bare path such as /home/a.mkv has no scheme and would fail both URL checks below, so it is
    // accepted first.
    if (localFileAllowed && trimmed.startsWith(QLatin1Char('/')))
        return {};
    const QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && networkSchemes().contains(scheme) && !url.host().isEmpty())
        return {};
    if (url.isValid() && localFileAllowed && url.isLocalFile())
        return {};
    return QStringLiteral("Adresu nelze přehrát: povoleny jsou jen síťové adresy (%1)%2.")
        .arg(networkSchemes().join(QStringLiteral(", ")),
             localFileAllowed ? QStringLiteral(" a soubory v tomto počítači") : QString());
}

PlaybackRequest PlaybackRequest::fromMap(const QVariantMap &map)
{
    PlaybackRequest r;
    const QMetaObject &meta = staticMetaObject;
    // Driven by the property list, so a new Q_PROPERTY is read without a change here; keys missing
    // from the map keep their defaults, such as -1 for seasonNumber.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty p = meta.property(i);
        const QString name = QString::fromLatin1(p.name());
        if (!map.contains(name))
            continue;
        QVariant value = map.value(name);
        if (p.metaType() == QMetaType::fromType<QJsonObject>() && value.metaType() == QMetaType::fromType<QVariantMap>())
            value = QJsonObject::fromVariantMap(value.toMap());
        else if (value.metaType() != p.metaType())
            value.convert(p.metaType());
        p.writeOnGadget(&r, value);
    }
    return r;
}
