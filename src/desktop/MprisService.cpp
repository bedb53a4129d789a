/*
 * Publishes the current player on D-Bus and turns bus calls into controller calls. setController()
 * is the hub: it rewires the signals and takes or gives up the bus name. Controller signals lead
 * to notifyChanged(), which reads the values back through the player adaptor, so announced and
 * queried values share the same getters. Commands travel the other way, from adaptor to service to
 * controller, and check their own preconditions because a client may call them whatever the
 * capability properties say.
 */
#include "MprisService.h"

#include "ChannelZapper.h"
#include "DesktopIntegration.h"
#include "PlayerController.h"

#include <QDBusMessage>
#include <QDebug>
#include <cmath>

namespace {
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

// MPRIS counts time in microseconds, the player in seconds: 1.5 becomes 1500000.
qlonglong micros(double seconds)
{
    return qlonglong(std::llround(seconds * 1e6));
}
} // namespace

MprisService::MprisService(const QDBusConnection &bus, QObject *parent) : QObject(parent), m_bus(bus)
{
    // Both adaptors hang on this one object, because exporting it with ExportAdaptors publishes
    // the adaptors found among its children.
    m_root = new QObject(this);
    new MprisRootAdaptor(m_root, this);
    new MprisPlayerAdaptor(m_root, this);
}

MprisService::~MprisService()
{
    // The bus connection is shared and can outlive this object, so the name has to be given up
    // explicitly.
    unregisterFromBus();
}

void MprisService::setController(PlayerController *controller)
{
    if (controller == m_controller)
        return;
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_controller = controller;
    // A new player means a new track id, so a SetPosition still aimed at the previous one no
    // longer matches.
    ++m_track;
    if (!controller) {
        unregisterFromBus();
        return;
    }
    // One handler serves three signals because playbackStatus() is worked out from playing,
    // loading and completed together.
    auto status = [this] { notifyChanged({QStringLiteral("PlaybackStatus")}); };
    m_connections << connect(controller, &PlayerController::playingChanged, this, status);
    m_connections << connect(controller, &PlayerController::loadingChanged, this, status);
    m_connections << connect(controller, &PlayerController::completedChanged, this, status);
    m_connections << connect(controller, &PlayerController::currentChanged, this, [this] {
        // Raised before the notification, which reads Metadata at once and must find the new track
        // id in it.
        ++m_track;
        notifyChanged({QStringLiteral("Metadata"), QStringLiteral("CanGoNext"), QStringLiteral("CanGoPrevious")});
    });
    m_connections << connect(controller, &PlayerController::durationChanged, this,
                             [this] { notifyChanged({QStringLiteral("Metadata"), QStringLiteral("CanSeek")}); });
    m_connections << connect(controller, &PlayerController::volumeChanged, this,
                             [this] { notifyChanged({QStringLiteral("Volume")}); });
    m_connections << connect(controller, &QObject::destroyed, this, [this] { setController(nullptr); });
    // Comes last, so that a client answering the name's appearance finds the controller already in
    // place.
    registerOnBus();
}

void MprisService::registerOnBus()
{
    if (m_registered || !m_bus.isConnected())
        return;
    // The object goes up before the name, so that whoever sees the name can call it straight away.
    // If the name is refused the object is taken down again, leaving a later attempt to start
    // afresh.
    if (!m_bus.registerObject(QString::fromLatin1(kObjectPath), m_root, QDBusConnection::ExportAdaptors)) {
        qInfo().noquote() << "[Desktop] Media controls unavailable: the object path is taken";
        return;
    }
    if (!m_bus.registerService(QString::fromLatin1(kServiceName))) {
        qInfo().noquote() << "[Desktop] Media controls unavailable:" << m_bus.lastError().message();
        m_bus.unregisterObject(QString::fromLatin1(kObjectPath));
        return;
    }
    m_registered = true;
}

void MprisService::unregisterFromBus()
{
    if (!m_registered)
        return;
    m_bus.unregisterService(QString::fromLatin1(kServiceName));
    m_bus.unregisterObject(QString::fromLatin1(kObjectPath));
    m_registered = false;
}

QDBusObjectPath MprisService::trackId() const
{
    return QDBusObjectPath(QStringLiteral("/cz/lumovka/track/%1").arg(m_track));
}

QString MprisService::playbackStatus() const
{
    // The order matters: a completed player is Stopped even if it still says it is playing, and
    // loading counts only when it is not playing. What remains is Paused.
    if (!m_controller || m_controller->completed())
        return QStringLiteral("Stopped");
    if (m_controller->playing())
        return QStringLiteral("Playing");
    return m_controller->loading() ? QStringLiteral("Stopped") : QStringLiteral("Paused");
}

QVariantMap MprisService::metadata() const
{
    // MPRIS reserves this path for "no current track".
    if (!m_controller)
        return {{QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack")))}};
    const PlaybackRequest r = m_controller->request();
    QVariantMap map{{QStringLiteral("mpris:trackid"), QVariant::fromValue(trackId())}};
    const QString art = r.isLive ? m_controller->currentLogo() : r.posterUrl;
    if (!art.isEmpty())
        map.insert(QStringLiteral("mpris:artUrl"), art);
    // A live channel has no fixed length, and a duration of 0 is not known yet; the key is left
    // out in both cases.
    if (!r.isLive && m_controller->duration() > 0)
        map.insert(QStringLiteral("mpris:length"), micros(m_controller->duration()));
    if (r.seasonNumber >= 0 && r.episodeNumber >= 0) {
        // An episode: its name, the series as the album, season and episode numbers.
        const QString series = r.showTitle.isEmpty() ? m_controller->currentTitle() : r.showTitle;
        // Stands in for a missing episode title: season 1, episode 5 gives "S01E05". Season 0 also
        // counts as an episode, as only negative numbers mean none.
        const QString code = QStringLiteral("S%1E%2").arg(r.seasonNumber, 2, 10, QLatin1Char('0')).arg(r.episodeNumber, 2, 10, QLatin1Char('0'));
        map.insert(QStringLiteral("xesam:title"), r.episodeTitle.isEmpty() ? code : r.episodeTitle);
        map.insert(QStringLiteral("xesam:album"), series);
        map.insert(QStringLiteral("xesam:discNumber"), r.seasonNumber);
        map.insert(QStringLiteral("xesam:trackNumber"), r.episodeNumber);
    } else {
        map.insert(QStringLiteral("xesam:title"), m_controller->currentTitle());
    }
    return map;
}

qlonglong MprisService::positionMicros() const
{
    return m_controller ? micros(m_controller->position()) : 0;
}

bool MprisService::canGoNext() const
{
    // Next and previous step through live channels; anything else reports false, and next() and
    // previous() then do nothing.
    return m_controller && m_controller->request().isLive && m_controller->zapper()->hasNext();
}

bool MprisService::canGoPrevious() const
{
    return m_controller && m_controller->request().isLive && m_controller->zapper()->hasPrevious();
}

void MprisService::raise()
{
    raiseWindow(m_window);
}

void MprisService::next()
{
    if (canGoNext())
        m_controller->switchChannel(m_controller->zapper()->currentIndex() + 1);
}

void MprisService::previous()
{
    if (canGoPrevious())
        m_controller->switchChannel(m_controller->zapper()->currentIndex() - 1);
}

void MprisService::seekBy(qlonglong offsetMicros)
{
    if (!m_controller || m_controller->request().isLive)
        return;
    // The target is held within the recording: 10 s in, an offset of -15000000 gives 0 and not -5.
    // The upper bound applies only once the duration is known.
    double target = std::max(0.0, m_controller->position() + double(offsetMicros) / 1e6);
    if (m_controller->duration() > 0)
        target = std::min(target, m_controller->duration());
    // The player seeks in whole seconds, and Seeked reports the rounded place: a target of 12.6 s
    // becomes 13 and is announced as 13000000.
    const int seconds = int(std::lround(target));
    m_controller->seekBarReleased(seconds);
    emitSeeked(qlonglong(seconds) * 1000000);
}

void MprisService::setPosition(const QDBusObjectPath &track, qlonglong positionMicros)
{
    // The track id guards against a request meant for an earlier item. Unlike seekBy(), a position
    // outside the recording is ignored and not clamped.
    if (!m_controller || m_controller->request().isLive || track != trackId() || positionMicros < 0)
        return;
    if (m_controller->duration() > 0 && double(positionMicros) / 1e6 > m_controller->duration())
        return;
    const int seconds = int(std::lround(double(positionMicros) / 1e6));
    m_controller->seekBarReleased(seconds);
    emitSeeked(qlonglong(seconds) * 1000000);
}

void MprisService::notifyChanged(const QStringList &names)
{
    if (!m_registered)
        return;
    auto *player = m_root->findChild<MprisPlayerAdaptor *>();
    QVariantMap changed;
    // The D-Bus property name is also the adaptor's Qt property name, so "CanSeek" ends up in
    // canSeek() and no second list of getters is needed.
    for (const QString &name : names)
        changed.insert(name, player->property(name.toLatin1().constData()));
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kObjectPath), QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // The signal's arguments are the interface, the changed values and the names without a value;
    // the last list is empty because the values are always sent along.
    signal << kPlayerInterface << changed << QStringList();
    m_bus.send(signal);
}

void MprisService::emitSeeked(qlonglong positionMicros)
{
    // Emitted on the adaptor itself, since QtDBus forwards the signals of an exported adaptor to
    // the bus.
    if (auto *player = m_root->findChild<MprisPlayerAdaptor *>())
        Q_EMIT player->Seeked(positionMicros);
}

// --- adaptors ----------------------------------------------------------------

MprisRootAdaptor::MprisRootAdaptor(QObject *root, MprisService *service) : QDBusAbstractAdaptor(root), m_service(service) {}

QString MprisRootAdaptor::desktopEntry() const
{
    return QStringLiteral("cz.lumovka.Lumovka");
}

void MprisRootAdaptor::Raise()
{
    m_service->raise();
}

MprisPlayerAdaptor::MprisPlayerAdaptor(QObject *root, MprisService *service) : QDBusAbstractAdaptor(root), m_service(service)
{
    setAutoRelaySignals(false);
}

double MprisPlayerAdaptor::volume() const
{
    // With no player the bus still gets a plain full volume.
    return m_service->controller() ? m_service->controller()->volume() : 1.0;
}

void MprisPlayerAdaptor::setVolume(double volume)
{
    if (PlayerController *c = m_service->controller())
        c->setVolume(volume);
}

bool MprisPlayerAdaptor::canSeek() const
{
    PlayerController *c = m_service->controller();
    // Needs a known duration, which seekBy() does not insist on; this is why durationChanged
    // announces CanSeek as well.
    return c && !c->request().isLive && c->duration() > 0;
}

void MprisPlayerAdaptor::Pause()
{
    if (PlayerController *c = m_service->controller())
        c->pause();
}

void MprisPlayerAdaptor::PlayPause()
{
    if (PlayerController *c = m_service->controller())
        c->togglePlayPause();
}

void MprisPlayerAdaptor::Stop()
{
    // The player has no stopped state: stopping leaves it.
    if (PlayerController *c = m_service->controller())
        c->requestLeave();
}

void MprisPlayerAdaptor::Play()
{
    if (PlayerController *c = m_service->controller())
        c->play();
}
