#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>

class MpvPlayer;

// The one playback engine of the process and its one video surface, made on
// first need and reused by every later playback.
class PlayerManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool initialized READ isInitialized NOTIFY initializedChanged)
public:
    static PlayerManager &instance();

    QCoro::Task<void> ensureInitialized();
    bool isInitialized() const { return m_initialized; }

    // Throw std::runtime_error when not yet initialised.
    MpvPlayer *player() const;
    QQuickItem *controller() const;

    // Applies the playback settings as engine properties, in order; the
    // first failure is logged and ends the call. Settings already applied to
    // this engine are not sent again.
    QCoro::Task<void> updateSettings();
    // Stops playback and unloads the file; the engine stays alive.
    QCoro::Task<void> stop();

    // Hardware-accelerated surface rendering needs acceleration switched on
    // and the "gpu" render driver.
    static bool wantsHardwareSurface(bool hardwareAcceleration, const QString &renderDriver)
    {
        return hardwareAcceleration && renderDriver == QLatin1String("gpu");
    }
    // Whether the surface was made with hardware-accelerated rendering.
    bool hardwareSurface() const { return m_hardwareSurface; }
    // How many engines this process has made (one, once initialised).
    int enginesCreated() const { return m_enginesCreated; }

    // Releases the surface and the engine (application exit).
    void shutdown();

Q_SIGNALS:
    void initializedChanged();
    void creationFinished();

private:
    PlayerManager();
    ~PlayerManager() override;

    std::unique_ptr<MpvPlayer> m_player;
    QPointer<QQuickItem> m_surface;
    bool m_initialized = false;
    bool m_hardwareSurface = false;
    bool m_creating = false;
    QString m_creationError;
    QList<QPair<QString, QString>> m_appliedSettings;
    int m_enginesCreated = 0;
};
