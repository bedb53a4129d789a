/*
 * Splits the desktop's media controls into one service with the state and logic and two thin
 * adaptors that give it the D-Bus shape. The service owns a root object carrying the adaptors, and
 * they hold a plain pointer back to it. Reads and commands from the bus enter through an adaptor
 * and end in the service or its controller, while changes leave through notifyChanged() and
 * emitSeeked(). Nothing is announced as changed until the service is registered.
 */
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <QWindow>

class PlayerController;
// Lets the header make do with the forward declaration while the source moc generates still sees
// the full type.
Q_MOC_INCLUDE("PlayerController.h")

// The media controls of the desktop (MPRIS 2): while a player screen is
// open, the bus name "org.mpris.MediaPlayer2.lumovka" offers its state
// (status, title, series and episode, artwork, length, position, volume)
// and its commands (play, pause, stop, seek, next and previous channel).
// Media keys, the shell's media controls and phone remotes use it.
class MprisService : public QObject
{
    Q_OBJECT
public:
    // MPRIS clients find players by the prefix "org.mpris.MediaPlayer2." and expect the object at
    // the fixed path below, so neither can be changed freely.
    static constexpr const char *kServiceName = "org.mpris.MediaPlayer2.lumovka";
    static constexpr const char *kObjectPath = "/org/mpris/MediaPlayer2";

    explicit MprisService(const QDBusConnection &bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    ~MprisService() override;

    // The window Raise brings to the front.
    void setWindow(QWindow *window) { m_window = window; }
    QWindow *window() const { return m_window; }

    // The open player (none: the service leaves the bus).
    void setController(PlayerController *controller);
    PlayerController *controller() const { return m_controller; }
    // True only while both the object path and the bus name are held.
    bool isRegistered() const { return m_registered; }

    // Values as the bus sees them.
    QString playbackStatus() const;
    QVariantMap metadata() const;
    // 0 when no player is open.
    qlonglong positionMicros() const;
    bool canGoNext() const;
    bool canGoPrevious() const;

    // Commands.
    void raise();
    void next();
    void previous();
    void seekBy(qlonglong offsetMicros);
    void setPosition(const QDBusObjectPath &trackId, qlonglong positionMicros);

    // org.freedesktop.DBus.Properties.PropertiesChanged for the player
    // interface with the current values of `names`.
    void notifyChanged(const QStringList &names);
    // Tells clients of a jump; they otherwise work out the position from the time that passes.
    void emitSeeked(qlonglong positionMicros);

private:
    void registerOnBus();
    void unregisterFromBus();
    QDBusObjectPath trackId() const;

    // A handle to a shared connection, so copying it opens no new one.
    QDBusConnection m_bus;
    // Child of the service and parent of both adaptors, which is how they are deleted with it.
    QObject *m_root = nullptr;
    QPointer<QWindow> m_window;
    QPointer<PlayerController> m_controller;
    // The links to the current controller, kept so they can be cut one by one when another takes
    // its place.
    QList<QMetaObject::Connection> m_connections;
    bool m_registered = false;
    // Number in the track id. It goes up with each new controller or item and is not reset between
    // players, so that an old id does not become valid again.
    int m_track = 0;
};

// org.mpris.MediaPlayer2
class MprisRootAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)
public:
    MprisRootAdaptor(QObject *root, MprisService *service);
    // Matches Quit() below, which does nothing.
    bool canQuit() const { return false; }
    bool canRaise() const { return true; }
    bool hasTrackList() const { return false; }
    QString identity() const { return QStringLiteral("Lumovka"); }
    QString desktopEntry() const;
    QStringList supportedUriSchemes() const { return {}; }
    QStringList supportedMimeTypes() const { return {}; }

public Q_SLOTS:
    void Raise();
    void Quit() {}

private:
    // Not owned; the service deletes this adaptor through its root object.
    MprisService *m_service;
};

// org.mpris.MediaPlayer2.Player
class MprisPlayerAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ canControl)
    Q_PROPERTY(bool CanPause READ canControl)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl)
public:
    MprisPlayerAdaptor(QObject *root, MprisService *service);
    QString playbackStatus() const { return m_service->playbackStatus(); }
    // Also serves as minimum and maximum rate, which tells clients the speed is fixed; writing
    // Rate is therefore accepted without effect.
    double rate() const { return 1.0; }
    void setRate(double) {}
    QVariantMap metadata() const { return m_service->metadata(); }
    double volume() const;
    void setVolume(double volume);
    // Not among the properties sent with PropertiesChanged: clients ask for it and correct
    // themselves on Seeked.
    qlonglong position() const { return m_service->positionMicros(); }
    bool canGoNext() const { return m_service->canGoNext(); }
    bool canGoPrevious() const { return m_service->canGoPrevious(); }
    bool canControl() const { return true; }
    bool canSeek() const;

public Q_SLOTS:
    void Next() { m_service->next(); }
    void Previous() { m_service->previous(); }
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    void Seek(qlonglong offset) { m_service->seekBy(offset); }
    void SetPosition(const QDBusObjectPath &trackId, qlonglong position) { m_service->setPosition(trackId, position); }
    // Ignored, in line with the empty lists of URI schemes and MIME types in the root interface.
    void OpenUri(const QString &) {}

Q_SIGNALS:
    // In microseconds, counted from the start and not as an offset.
    void Seeked(qlonglong position);

private:
    MprisService *m_service;
};
