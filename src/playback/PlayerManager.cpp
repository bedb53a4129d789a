#include "PlayerManager.h"

#include "MpvPlayer.h"
#include "SettingsService.h"
#include "VideoSurface.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QtConcurrent/QtConcurrentRun>
#include <QDebug>
#include <clocale>
#include <stdexcept>

PlayerManager &PlayerManager::instance()
{
    static PlayerManager *manager = [] {
        auto *m = new PlayerManager;
        if (QCoreApplication::instance())
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, m,
                             [m] { m->shutdown(); });
        return m;
    }();
    return *manager;
}

PlayerManager::PlayerManager() = default;

PlayerManager::~PlayerManager()
{
    shutdown();
}

QCoro::Task<void> PlayerManager::ensureInitialized()
{
    if (m_initialized && m_player)
        co_return;
    if (m_creating) {
        // Another caller is making the engine; its outcome is ours.
        co_await qCoro(this, &PlayerManager::creationFinished);
        if (!m_player)
            throw std::runtime_error(m_creationError.toStdString());
        co_return;
    }
    m_creating = true;
    struct Done
    {
        PlayerManager *self;
        ~Done()
        {
            self->m_creating = false;
            Q_EMIT self->creationFinished();
        }
    } done{this};
    m_creationError.clear();

    auto &settings = SettingsService::instance();
    co_await settings.init();

    // mpv refuses to start unless numbers are formatted the C way; Qt sets
    // the user's locale (a decimal comma in Czech) when the app starts.
    std::setlocale(LC_NUMERIC, "C");

    MpvOptions options;
    options.demuxerCacheBytes = qint64(settings.bufferSize()) * 1024 * 1024;
    // Starting the engine takes a while; keep it off the UI thread.
    struct Made
    {
        std::shared_ptr<MpvCore> core;
        QString error;
    };
    // The future is a named local: GCC 12 mishandles a lambda temporary
    // inside a co_await expression.
    QFuture<Made> making = QtConcurrent::run([options] {
        try {
            return Made{MpvPlayer::createCore(options), {}};
        } catch (const std::exception &e) {
            return Made{nullptr, QString::fromUtf8(e.what())};
        }
    });
    const Made made = co_await making;
    if (!made.core) {
        m_creationError = made.error;
        throw std::runtime_error(made.error.toStdString());
    }
    auto player = std::make_unique<MpvPlayer>(made.core);
    ++m_enginesCreated;

    bool hardware = wantsHardwareSurface(settings.hardwareAcceleration(), settings.renderDriver());
    // An OpenGL surface cannot be drawn by the software scene graph (chosen
    // when there is no graphics device, or when the user asks for it).
    if (hardware && softwareSceneGraph()) {
        qInfo().noquote() << "[PlayerManager] The interface is drawn in software: so is the video surface";
        hardware = false;
    }
    QQuickItem *surface = nullptr;
    if (hardware)
        surface = new GlVideoSurface(player.get());
    else
        surface = new SoftwareVideoSurface(player.get());
    surface->setObjectName(QStringLiteral("videoSurface"));
    m_hardwareSurface = hardware;
    m_surface = surface;
    m_player = std::move(player);
    m_initialized = true;
    qInfo().noquote() << "[PlayerManager] Global player initialized";
    Q_EMIT initializedChanged();
}

MpvPlayer *PlayerManager::player() const
{
    if (!m_player)
        throw std::runtime_error("PlayerManager not initialized. Call ensureInitialized() first.");
    return m_player.get();
}

QQuickItem *PlayerManager::controller() const
{
    if (!m_surface)
        throw std::runtime_error("PlayerManager not initialized. Call ensureInitialized() first.");
    return m_surface;
}

QCoro::Task<void> PlayerManager::updateSettings()
{
    if (!m_player)
        co_return;
    const auto &s = SettingsService::instance();
    const QList<QPair<QString, QString>> properties = {
        {QStringLiteral("video-sync"), s.videoSyncMode()},
        {QStringLiteral("hwdec"), s.hwDecMode()},
        {QStringLiteral("audio-exclusive"), s.audioExclusive() ? QStringLiteral("yes") : QStringLiteral("no")},
        {QStringLiteral("audio-spdif"), s.audioPassthroughMpvValue()},
        {QStringLiteral("tone-mapping"), s.hdrToneMapping()},
    };
    // The engine keeps them from one title to the next: unchanged values are
    // not sent again (a new opening needs no round trip to the engine).
    if (properties == m_appliedSettings)
        co_return;
    m_appliedSettings.clear();
    try {
        for (const auto &[name, value] : properties)
            co_await m_player->setProperty(name, value);
        m_appliedSettings = properties;
    } catch (const std::exception &e) {
        qInfo().noquote() << "[PlayerManager] Error updating settings:" << e.what();
    }
}

QCoro::Task<void> PlayerManager::stop()
{
    if (!m_player)
        co_return;
    co_await m_player->stop();
}

void PlayerManager::shutdown()
{
    // The surface frees its render context before the core goes away; a
    // hardware surface's renderer holds the core until its context is freed.
    if (m_surface) {
        m_surface->setParentItem(nullptr);
        delete m_surface.data();
    }
    m_player.reset();
    m_appliedSettings.clear();
    m_initialized = false;
}
