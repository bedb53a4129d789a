#include "PlayerController.h"

#include "Http.h"
#include "MpvPlayer.h"
#include "PlayerIntegration.h"
#include "PlayerManager.h"
#include "PlayerProgressTracker.h"
#include "SettingsService.h"

#include <QCoro/QCoroProcess>
#include <QCoro/QCoroTimer>
#include <QDateTime>
#include <QDebug>
#include <QProcess>
#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {
int g_pointerHideMs = 3000;

template<typename T>
void runDetached(QCoro::Task<T> &&task, const char *what)
{
    task.then([](auto &&...) {}, [what](const std::exception &e) {
        qInfo().noquote() << QStringLiteral("[PlayerScreen] %1: %2").arg(QString::fromLatin1(what),
                                                                         QString::fromUtf8(e.what()));
    });
}

QColor argb(quint32 v)
{
    return QColor::fromRgba(QRgb(v));
}
} // namespace

void PlayerController::setPointerHideInterval(int ms)
{
    g_pointerHideMs = ms;
}

PlayerController::PlayerController(QObject *parent) : QObject(parent)
{
    m_pointerTimer.setSingleShot(true);
    connect(&m_pointerTimer, &QTimer::timeout, this, &PlayerController::onPointerTimer);
}

PlayerController::~PlayerController()
{
    teardown();
}

MpvPlayer *PlayerController::engine() const
{
    auto &pm = PlayerManager::instance();
    return pm.isInitialized() ? pm.player() : nullptr;
}

void PlayerController::setVideoHost(QQuickItem *host)
{
    if (host == m_videoHost)
        return;
    detachSurface();
    m_videoHost = host;
    Q_EMIT videoHostChanged();
    if (m_engineReady && !m_closed)
        attachSurface();
}

void PlayerController::attachSurface()
{
    if (!m_videoHost || !PlayerManager::instance().isInitialized())
        return;
    QQuickItem *surface = PlayerManager::instance().controller();
    QQuickItem *host = m_videoHost;
    surface->setParentItem(host);
    surface->setPosition({0, 0});
    surface->setSize(host->size());
    auto resize = [surface, host] { surface->setSize(host->size()); };
    m_connections << connect(host, &QQuickItem::widthChanged, surface, resize);
    m_connections << connect(host, &QQuickItem::heightChanged, surface, resize);
}

void PlayerController::detachSurface()
{
    if (!PlayerManager::instance().isInitialized())
        return;
    QQuickItem *surface = PlayerManager::instance().controller();
    if (surface && m_videoHost && surface->parentItem() == m_videoHost)
        surface->setParentItem(nullptr);
}

// --- opening ---------------------------------------------------------------

void PlayerController::start()
{
    if (m_started)
        return;
    m_started = true;
    m_currentUrl = m_url;
    m_currentTitle = m_title;
    m_currentLogo = m_logoUrl;
    m_currentChannelIndex = m_channelIndex;
    Q_EMIT currentChanged();

    auto &settings = SettingsService::instance();
    settings.initializeSubtitleSizeNotifier();
    m_connections << connect(&settings, &SettingsService::subtitleSizeChanged, this,
                             &PlayerController::subtitleStyleChanged);
    m_connections << connect(&settings, &SettingsService::subtitleStyleChanged, this,
                             &PlayerController::subtitleStyleChanged);
    Q_EMIT subtitleStyleChanged();

    startPlayer();
    updatePresence();
    m_pointerTimer.start(g_pointerHideMs);
    if (m_isLive)
        runDetached(loadCurrentProgramme(), "Error loading programme");
}

QCoro::Task<void> PlayerController::startPlayer()
{
    QPointer<PlayerController> self(this);
    setLoading(true);
    setError({});
    try {
        auto &manager = PlayerManager::instance();
        co_await manager.ensureInitialized();
        if (!self || m_closed)
            co_return;
        co_await manager.updateSettings();
        if (!self || m_closed)
            co_return;
        MpvPlayer *player = manager.player();
        manager.controller();
        m_engineReady = true;
        subscribeEngine(player);
        attachSurface();

        co_await player->open(m_currentUrl);
        if (!self || m_closed)
            co_return;
        co_await QCoro::sleepFor(500ms);
        if (!self || m_closed)
            co_return;
        auto &tracker = PlayerProgressTracker::instance();
        if (m_startPosition >= 1 && !m_isLive) {
            co_await player->seek(m_startPosition);
            if (!self || m_closed)
                co_return;
            co_await startTracking();
            if (!self || m_closed)
                co_return;
            co_await tracker.onSeek(m_startPosition);
        } else {
            co_await startTracking();
        }
        if (!self || m_closed)
            co_return;
        tracker.immediateSyncNow();
        setLoading(false);
        Q_EMIT started();
        if (!m_isLive) {
            QTimer::singleShot(2000, this, [this] {
                if (!m_closed)
                    loadChapters();
            });
        }
    } catch (const std::exception &e) {
        if (!self || m_closed)
            co_return;
        qInfo().noquote() << "[PlayerScreen] Error starting playback:" << Http::maskSecrets(QString::fromUtf8(e.what()));
        setError(QStringLiteral("Chyba: ") + QString::fromUtf8(e.what()));
        setLoading(false);
    }
}

QCoro::Task<void> PlayerController::startTracking()
{
    if (m_isLive)
        co_return;
    QPointer<PlayerController> self(this);
    auto position = [self] { return self ? self->m_position : 0.0; };
    auto duration = [self] { return self ? self->m_duration : 0.0; };
    auto onWatched = [self] {
        if (self)
            Q_EMIT self->positionChanged();
    };
    const std::optional<QString> poster = m_posterUrl.isEmpty() ? std::nullopt : std::optional(m_posterUrl);
    auto &tracker = PlayerProgressTracker::instance();
    try {
        if (m_movieTmdbId > 0) {
            co_await tracker.startTrackingMovie(m_movieTmdbId, m_title, poster, position, duration, onWatched);
        } else if (m_showTmdbId > 0 && m_seasonNumber >= 0 && m_episodeNumber >= 0) {
            const QString episodeTitle = m_episodeTitle.isEmpty()
                                             ? QStringLiteral("Episode ") + QString::number(m_episodeNumber)
                                             : m_episodeTitle;
            const QString showTitle = m_showTitle.isEmpty() ? m_title : m_showTitle;
            std::optional<QJsonObject> ids;
            if (!m_traktIds.isEmpty())
                ids = QJsonObject::fromVariantMap(m_traktIds);
            co_await tracker.startTrackingEpisode(m_showTmdbId, m_seasonNumber, m_episodeNumber, episodeTitle,
                                                  showTitle, poster, ids, position, duration, onWatched);
        }
    } catch (const std::exception &e) {
        qInfo().noquote() << "[PlayerScreen] Error initializing progress tracking:" << e.what();
    }
}

void PlayerController::subscribeEngine(MpvPlayer *player)
{
    m_playing = player->playing();
    m_buffering = player->buffering();
    m_completed = player->completed();
    m_position = player->position();
    m_duration = player->duration();
    setTracks(player->audioTracks(), player->subtitleTracks());
    m_subtitleText = player->subtitleText();

    m_connections << connect(player, &MpvPlayer::playingChanged, this, [this](bool playing) {
        m_playing = playing;
        Q_EMIT playingChanged();
        auto &tracker = PlayerProgressTracker::instance();
        if (playing) {
            tracker.resumeTracking();
            // Hide the overlay a moment after playback (re)starts, also for
            // keyboard and remote users who never move the pointer.
            if (m_controlsVisible && !m_pointerTimer.isActive())
                m_pointerTimer.start(g_pointerHideMs);
        } else {
            tracker.pauseTracking();
        }
        updatePresence();
    });
    m_connections << connect(player, &MpvPlayer::bufferingChanged, this, [this](bool b) {
        m_buffering = b;
        Q_EMIT bufferingChanged();
    });
    m_connections << connect(player, &MpvPlayer::completedChanged, this, [this](bool c) {
        m_completed = c;
        Q_EMIT completedChanged();
    });
    m_connections << connect(player, &MpvPlayer::positionChanged, this, [this](double p) {
        m_position = p;
        Q_EMIT positionChanged();
        updateIntro();
    });
    m_connections << connect(player, &MpvPlayer::durationChanged, this, [this](double d) {
        m_duration = d;
        Q_EMIT durationChanged();
    });
    m_connections << connect(player, &MpvPlayer::errorOccurred, this, [this](const QString &message) {
        setError(QStringLiteral("Chyba: ") + message);
        setLoading(false);
    });
    m_connections << connect(player, &MpvPlayer::tracksChanged, this,
                             [this, player] { setTracks(player->audioTracks(), player->subtitleTracks()); });
    m_connections << connect(player, &MpvPlayer::subtitleTextChanged, this, [this](const QString &text) {
        m_subtitleText = text;
        Q_EMIT subtitleTextChanged();
    });
    Q_EMIT playingChanged();
    Q_EMIT bufferingChanged();
    Q_EMIT completedChanged();
    Q_EMIT positionChanged();
    Q_EMIT durationChanged();
    Q_EMIT subtitleTextChanged();
}

// --- leaving ---------------------------------------------------------------

void PlayerController::teardown()
{
    if (m_closed || !m_started) {
        m_closed = true;
        return;
    }
    m_closed = true;
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_pointerTimer.stop();
    runDetached(PlayerProgressTracker::instance().stopTracking(m_isLive), "Error stopping tracking");
    if (PlayerManager::instance().isInitialized())
        runDetached(PlayerManager::instance().stop(), "Error stopping playback");
    detachSurface();
    if (SettingsService::instance().discordRpcEnabled()) {
        m_presence = {{"details", QStringLiteral("Sleduje Lumovka")}, {"state", QStringLiteral("Prochází menu")}};
        Q_EMIT presenceChanged();
        PlayerIntegration::publishPresence(m_presence);
    }
}

// --- state helpers ---------------------------------------------------------

void PlayerController::setLoading(bool loading)
{
    if (loading != m_loading) {
        m_loading = loading;
        Q_EMIT loadingChanged();
    }
}

void PlayerController::setError(const QString &text)
{
    if (text != m_errorText) {
        m_errorText = text;
        Q_EMIT errorTextChanged();
    }
}

void PlayerController::setControlsVisible(bool visible)
{
    if (visible != m_controlsVisible) {
        m_controlsVisible = visible;
        Q_EMIT controlsVisibleChanged();
    }
}

void PlayerController::pointerMoved()
{
    if (m_closed)
        return;
    setControlsVisible(true);
    m_pointerTimer.start(g_pointerHideMs);
}

void PlayerController::onPointerTimer()
{
    if (m_playing)
        setControlsVisible(false);
}

void PlayerController::setTracks(const QVariantList &audio, const QVariantList &subs)
{
    auto named = [](const QVariantList &list, bool subtitle) {
        QVariantList out;
        for (int i = 0; i < list.size(); ++i) {
            QVariantMap t = list[i].toMap();
            t.insert(QStringLiteral("index"), i);
            t.insert(QStringLiteral("name"), PlayerTracks::displayName(t, i, subtitle));
            out.append(t);
        }
        return out;
    };
    m_audioTracks = named(audio, false);
    m_subtitleTracks = named(subs, true);
    Q_EMIT tracksChanged();
}

// --- keys ------------------------------------------------------------------

bool PlayerController::keyPressed(int key, bool autoRepeat)
{
    if (m_closed)
        return false;
    switch (key) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Select:
    case Qt::Key_MediaTogglePlayPause:
        if (!autoRepeat) {
            if (m_cHeld)
                toggleSubtitles();
            else
                togglePlayPause();
        }
        return true;
    case Qt::Key_C:
        if (!autoRepeat) {
            m_cHeld = true;
            toggleSubtitles();
        }
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (!m_isLive)
            runDetached(arrowSeek(key == Qt::Key_Left ? -10.0 : 10.0), "Seek failed");
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (m_isLive)
            switchChannel(m_currentChannelIndex + (key == Qt::Key_Up ? -1 : 1));
        return true;
    case Qt::Key_X:
    case Qt::Key_Escape:
    case Qt::Key_Back:
        if (!autoRepeat)
            Q_EMIT leaveRequested();
        return true;
    default:
        return false;
    }
}

void PlayerController::keyReleased(int key, bool autoRepeat)
{
    if (key == Qt::Key_C && !autoRepeat)
        m_cHeld = false;
}

// --- playback actions --------------------------------------------------------

void PlayerController::togglePlayPause()
{
    if (MpvPlayer *p = engine())
        runDetached(m_playing ? p->pause() : p->play(), "Play/pause failed");
}

void PlayerController::playButton()
{
    MpvPlayer *p = engine();
    if (!p)
        return;
    if (m_completed) {
        runDetached([](MpvPlayer *p) -> QCoro::Task<void> {
            co_await p->seek(0);
            co_await p->play();
        }(p), "Replay failed");
    } else {
        togglePlayPause();
    }
}

void PlayerController::skipBy(double seconds)
{
    if (MpvPlayer *p = engine())
        runDetached(p->seek(m_position + seconds), "Seek failed");
}

QCoro::Task<void> PlayerController::arrowSeek(double delta)
{
    MpvPlayer *p = engine();
    if (!p)
        co_return;
    QPointer<PlayerController> self(this);
    const double target = qMax(0.0, m_position + delta);
    co_await p->seek(target);
    co_await reportSeek(target);
    if (self && !m_closed)
        updatePresence();
}

QCoro::Task<void> PlayerController::reportSeek(double position)
{
    auto &tracker = PlayerProgressTracker::instance();
    co_await tracker.onSeek(position);
    co_await tracker.immediateSyncNow();
}

void PlayerController::seekBarReleased(int seconds)
{
    MpvPlayer *p = engine();
    if (!p)
        return;
    runDetached(p->seek(seconds), "Seek failed");
    updatePresence();
}

// --- tracks ------------------------------------------------------------------

void PlayerController::applyTrackSelection(const QVariantMap &selection)
{
    runDetached(doApplyTrackSelection(selection), "Error applying track selection");
}

QCoro::Task<void> PlayerController::doApplyTrackSelection(QVariantMap selection)
{
    MpvPlayer *p = engine();
    if (!p)
        co_return;
    QPointer<PlayerController> self(this);
    if (selection.contains(QStringLiteral("audio"))) {
        const int audio = selection.value(QStringLiteral("audio")).toInt();
        if (audio != m_selectedAudio && audio >= 0 && audio < m_audioTracks.size()) {
            co_await p->setAudioTrack(m_audioTracks[audio].toMap().value(QStringLiteral("id")).toString());
            if (!self)
                co_return;
            m_selectedAudio = audio;
            Q_EMIT selectionChanged();
        }
    }
    if (selection.contains(QStringLiteral("subtitle"))) {
        const int sub = selection.value(QStringLiteral("subtitle")).toInt();
        if (sub != m_selectedSubtitle) {
            if (sub == -1) {
                co_await p->setSubtitleTrack(QStringLiteral("no"));
            } else if (sub >= 0 && sub < m_subtitleTracks.size()) {
                co_await p->setSubtitleTrack(m_subtitleTracks[sub].toMap().value(QStringLiteral("id")).toString());
            } else {
                co_return;
            }
            if (!self)
                co_return;
            m_selectedSubtitle = sub;
            Q_EMIT selectionChanged();
        }
    }
}

void PlayerController::toggleSubtitles()
{
    applyTrackSelection({{QStringLiteral("audio"), m_selectedAudio},
                         {QStringLiteral("subtitle"), m_selectedSubtitle != -1 ? -1 : 0}});
}

// --- chapters and intro ------------------------------------------------------

QVariantList PlayerController::chaptersModel() const
{
    QVariantList out;
    for (const VideoChapter &c : m_chapters)
        out.append(QVariantMap{{"title", c.title},
                               {"start", c.startSeconds},
                               {"startText", PlayerTracks::formatDuration(c.start() / 1000)}});
    return out;
}

void PlayerController::setChaptersForTesting(const QList<VideoChapter> &chapters)
{
    m_chapters = chapters;
    Q_EMIT chaptersChanged();
    updateIntro();
}

QCoro::Task<void> PlayerController::loadChapters()
{
    QPointer<PlayerController> self(this);
    const QString url = m_currentUrl;
    qInfo().noquote() << "[PlayerScreen] Loading chapters for" << Http::maskSecrets(url);
    try {
        // An address that looks like an option would be read as one.
        if (url.startsWith(QLatin1Char('-')))
            throw std::runtime_error("refusing an address that begins with '-'");
        auto process = std::make_unique<QProcess>();
        process->setProgram(QStringLiteral("ffprobe"));
        process->setArguments({QStringLiteral("-v"), QStringLiteral("quiet"), QStringLiteral("-print_format"),
                               QStringLiteral("json"), QStringLiteral("-show_chapters"), url});
        process->setStandardInputFile(QProcess::nullDevice());
        auto coro = qCoro(*process);
        if (!co_await coro.start())
            throw std::runtime_error(("ffprobe could not be started: " + process->errorString()).toStdString());
        if (!co_await coro.waitForFinished(60'000)) {
            process->kill();
            throw std::runtime_error("ffprobe timed out");
        }
        if (process->exitStatus() != QProcess::NormalExit)
            throw std::runtime_error("ffprobe crashed");
        if (process->exitCode() != 0) {
            qInfo().noquote() << "[PlayerScreen] ffprobe failed with exit code" << process->exitCode();
            co_return;
        }
        const auto chapters = PlayerTracks::parseChapters(process->readAllStandardOutput());
        if (!chapters || !self || m_closed)
            co_return;
        qInfo().noquote() << QStringLiteral("[PlayerScreen] Found %1 chapters (ffprobe)").arg(chapters->size());
        for (const VideoChapter &c : *chapters)
            qInfo().noquote() << "[PlayerScreen] Processed chapter:" << c.title << "at" << c.startSeconds;
        m_chapters = *chapters;
        Q_EMIT chaptersChanged();
        updateIntro();
    } catch (const std::exception &e) {
        qInfo().noquote() << "[PlayerScreen] Error loading chapters:" << e.what();
    }
}

void PlayerController::updateIntro()
{
    const int idx = PlayerTracks::introChapterIndex(m_chapters, m_position, m_duration, isEpisode());
    if (idx != m_introChapter) {
        m_introChapter = idx;
        Q_EMIT introChapterChanged();
    }
}

void PlayerController::selectChapter(int index)
{
    MpvPlayer *p = engine();
    if (!p || index < 0 || index >= m_chapters.size())
        return;
    const double target = m_chapters[index].startSeconds;
    runDetached([](MpvPlayer *p, PlayerController *self, double target) -> QCoro::Task<void> {
        co_await p->seek(target);
        co_await self->reportSeek(target);
    }(p, this, target), "Chapter seek failed");
}

void PlayerController::skipIntro()
{
    MpvPlayer *p = engine();
    if (!p || m_introChapter < 0 || m_introChapter >= m_chapters.size())
        return;
    const double target = PlayerTracks::skipTarget(m_chapters, m_introChapter, m_duration);
    m_introChapter = -1;
    Q_EMIT introChapterChanged();
    runDetached([](MpvPlayer *p, PlayerController *self, double target) -> QCoro::Task<void> {
        co_await p->seek(target);
        co_await self->reportSeek(target);
    }(p, this, target), "Intro skip failed");
}

// --- live ----------------------------------------------------------------------

QVariantMap PlayerController::channelAt(int index) const
{
    return m_channels.value(index).toMap();
}

void PlayerController::switchChannel(int index)
{
    if (!m_isLive || index < 0 || index >= m_channels.size() || m_closed)
        return;
    runDetached(doSwitchChannel(index), "Error switching channel");
}

QCoro::Task<void> PlayerController::doSwitchChannel(int index)
{
    QPointer<PlayerController> self(this);
    const QVariantMap channel = channelAt(index);
    m_currentChannelIndex = index;
    m_currentUrl = channel.value(QStringLiteral("url")).toString();
    m_currentTitle = channel.value(QStringLiteral("name")).toString();
    m_currentLogo = channel.value(QStringLiteral("logo"), channel.value(QStringLiteral("logoUrl"))).toString();
    Q_EMIT currentChanged();
    setLoading(true);
    setError({});
    try {
        if (MpvPlayer *p = engine())
            co_await p->open(m_currentUrl);
        if (!self || m_closed)
            co_return;
        co_await loadCurrentProgramme();
    } catch (const std::exception &e) {
        if (!self || m_closed)
            co_return;
        setError(QStringLiteral("Chyba: ") + QString::fromUtf8(e.what()));
    }
    if (!self || m_closed)
        co_return;
    updatePresence();
    setLoading(false);
}

QCoro::Task<void> PlayerController::loadCurrentProgramme()
{
    QPointer<PlayerController> self(this);
    const QVariantMap channel = channelAt(m_currentChannelIndex);
    const QString epgId = channel.value(QStringLiteral("epgId"), channel.value(QStringLiteral("tvgId"))).toString();
    QVariantMap programme;
    try {
        programme = co_await PlayerIntegration::nowPlaying(epgId);
    } catch (const std::exception &e) {
        qInfo().noquote() << "[PlayerScreen] Error loading programme:" << e.what();
    }
    if (!self || m_closed)
        co_return;
    m_programme = programme;
    Q_EMIT currentProgrammeChanged();
}

// --- presence --------------------------------------------------------------------

void PlayerController::updatePresence()
{
    if (m_closed || !SettingsService::instance().discordRpcEnabled())
        return;
    QString state;
    if (m_isLive)
        state = QStringLiteral("Živé vysílání");
    else if (m_seasonNumber >= 0 && m_episodeNumber >= 0)
        state = !m_episodeTitle.isEmpty() ? m_episodeTitle
                                          : QStringLiteral("S%1E%2")
                                                .arg(m_seasonNumber, 2, 10, QLatin1Char('0'))
                                                .arg(m_episodeNumber, 2, 10, QLatin1Char('0'));
    else
        state = QStringLiteral("Film");
    QVariantMap activity{{"details", m_currentTitle},
                         {"state", state},
                         {"largeImage", m_posterUrl},
                         {"largeText", m_currentTitle},
                         {"smallImage", m_playing ? QStringLiteral("play_icon") : QStringLiteral("pause_icon")},
                         {"smallText", m_playing ? QStringLiteral("Přehrává") : QStringLiteral("Pozastaveno")}};
    if (m_playing)
        activity.insert(QStringLiteral("startTimestamp"),
                        QDateTime::currentMSecsSinceEpoch() - qint64(m_position * 1000.0));
    m_presence = activity;
    Q_EMIT presenceChanged();
    PlayerIntegration::publishPresence(activity);
}

// --- subtitle style ------------------------------------------------------------

double PlayerController::subtitleFontSize() const { return SettingsService::instance().subtitleStyleConfig().fontSize; }
QColor PlayerController::subtitleColor() const { return argb(SettingsService::instance().subtitleStyleConfig().color); }
QColor PlayerController::subtitleBackgroundColor() const
{
    return argb(SettingsService::instance().subtitleStyleConfig().backgroundColor);
}
int PlayerController::subtitleFontWeight() const { return SettingsService::instance().subtitleStyleConfig().fontWeight; }
int PlayerController::subtitleAlignment() const
{
    switch (SettingsService::instance().subtitleStyleConfig().textAlign) {
    case SubtitleStyleConfig::Left:
        return Qt::AlignLeft;
    case SubtitleStyleConfig::Right:
        return Qt::AlignRight;
    default:
        return Qt::AlignHCenter;
    }
}
double PlayerController::subtitlePadding() const { return SettingsService::instance().subtitleStyleConfig().padding; }
double PlayerController::subtitleLetterSpacing() const
{
    return SettingsService::instance().subtitleStyleConfig().letterSpacing;
}
double PlayerController::subtitleWordSpacing() const { return SettingsService::instance().subtitleStyleConfig().wordSpacing; }
double PlayerController::subtitleLineHeight() const { return SettingsService::instance().subtitleStyleConfig().height; }

void PlayerController::setSubtitleFontSize(double size)
{
    SettingsService::instance().setSubtitleFontSize(size);
}

QString PlayerController::formatDuration(double seconds)
{
    return PlayerTracks::formatDuration(qint64(seconds));
}

QString PlayerController::formatClock(qint64 msSinceEpoch)
{
    return PlayerTracks::formatClock(msSinceEpoch);
}
