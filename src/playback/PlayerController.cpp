/*
 * Runs one player screen on top of the shared engine. The request has to be set before start(),
 * which brings the engine up, places the video surface in the host item, opens the address, seeks
 * to the resume point and begins progress tracking. From then on engine signals are copied into
 * members and passed on to QML, while keys and buttons become asynchronous engine commands. The
 * members therefore hold what the engine last reported, not what was last asked for. teardown()
 * sets m_closed, which startPlayer and doSwitchChannel check again after they resume.
 */
#include "PlayerController.h"

#include "ActivePlayer.h"
#include "ChapterProbe.h"
#include "Http.h"
#include "MpvPlayer.h"
#include "PlayerManager.h"
#include "PlaybackTimeline.h"
#include "PlayerProgressTracker.h"
#include "SettingsService.h"
#include "Tasks.h"
#include "VideoSurface.h"

#include <QCoro/QCoroTimer>
#include <QDebug>
#include <algorithm>
#include <chrono>
#include <cmath>

using namespace std::chrono_literals;

namespace {
// Shared by all controllers; a new value applies from the next time a pointer timer is started.
int g_pointerHideMs = 3000;
// The one engine keeps its volume from one screen to the next.
double g_volume = 1.0;

QColor argb(quint32 v)
{
    // fromRgba keeps the alpha byte, which the plain QColor(QRgb) constructor would drop:
    // 0x80000000 stays a half transparent black.
    return QColor::fromRgba(QRgb(v));
}
} // namespace

void PlayerController::setPointerHideInterval(int ms)
{
    g_pointerHideMs = ms;
}

// The timeline begins here, so the steps marked later are measured from the creation of the
// controller. The volume starts from the value the previous screen left.
PlayerController::PlayerController(QObject *parent) : QObject(parent), m_volume(g_volume)
{
    PlaybackTimeline::begin();
    connect(&m_zapper, &ChannelZapper::currentIndexChanged, this, &PlayerController::currentChanged);
    m_pointerTimer.setSingleShot(true);
    connect(&m_pointerTimer, &QTimer::timeout, this, &PlayerController::onPointerTimer);
}

// teardown() does its work once, so it does not matter if the screen has already called it.
PlayerController::~PlayerController()
{
    teardown();
}

// Null until the manager has been initialised. The actions below take null as "nothing to do", so
// keys pressed while the engine is still starting are harmless.
MpvPlayer *PlayerController::engine() const
{
    auto &pm = PlayerManager::instance();
    return pm.isInitialized() ? pm.player() : nullptr;
}

void PlayerController::setRequest(const PlaybackRequest &request)
{
    // Frozen once started: start() has already copied the address, title and logo out of the
    // request, and a later change would leave the two out of step.
    if (m_started || request == m_request)
        return;
    m_request = request;
    Q_EMIT requestChanged();
}

void PlayerController::setVideoHost(QQuickItem *host)
{
    if (host == m_videoHost)
        return;
    // Has to run while m_videoHost is still the old item, because detachSurface compares the
    // surface's parent with it.
    detachSurface();
    m_videoHost = host;
    Q_EMIT videoHostChanged();
    // Covers a host that arrives after the engine is ready. If the host comes first, startPlayer
    // attaches the surface instead.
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
    // Gives the surface its size at once; the connections below react only to later changes of the
    // host.
    surface->setSize(host->size());
    auto resize = [surface, host] { surface->setSize(host->size()); };
    m_connections << connect(host, &QQuickItem::widthChanged, surface, resize);
    m_connections << connect(host, &QQuickItem::heightChanged, surface, resize);
    // The software surface fills its whole box; the GL one leaves what the
    // engine has not drawn yet to what is under it.
    m_surfaceOpaque = qobject_cast<SoftwareVideoSurface *>(surface) != nullptr;
    Q_EMIT surfaceOpaqueChanged();
}

void PlayerController::detachSurface()
{
    if (!PlayerManager::instance().isInitialized())
        return;
    QQuickItem *surface = PlayerManager::instance().controller();
    // The surface is shared, so it is released only while it still sits in this screen's host. If
    // another screen has taken it over, its parent is left alone.
    if (surface && m_videoHost && surface->parentItem() == m_videoHost)
        surface->setParentItem(nullptr);
    if (m_surfaceOpaque) {
        m_surfaceOpaque = false;
        Q_EMIT surfaceOpaqueChanged();
    }
}

// --- opening ---------------------------------------------------------------

void PlayerController::start()
{
    // A second call would connect the settings signals again and open the stream twice.
    if (m_started)
        return;
    m_started = true;
    PlaybackTimeline::mark("page created");
    m_currentUrl = m_request.url;
    m_currentTitle = m_request.title;
    m_currentLogo = m_request.logoUrl;
    // The zapper gets its list before currentChanged is emitted, so QML reading the current
    // channel in response finds it filled.
    if (m_request.isLive)
        m_zapper.setChannels(m_request.channels, m_request.channelIndex);
    Q_EMIT currentChanged();

    auto &settings = SettingsService::instance();
    settings.initializeSubtitleSizeNotifier();
    m_connections << connect(&settings, &SettingsService::subtitleSizeChanged, this,
                             &PlayerController::subtitleStyleChanged);
    m_connections << connect(&settings, &SettingsService::subtitleStyleChanged, this,
                             &PlayerController::subtitleStyleChanged);
    Q_EMIT subtitleStyleChanged();

    // The returned task is dropped on purpose of the flow: the coroutine runs at once up to its
    // first suspension and carries on without the task object. It reports playback errors through
    // setError.
    startPlayer();
    updatePresence();
    // Starts the first countdown, so the overlay can disappear even if the pointer is never moved.
    m_pointerTimer.start(g_pointerHideMs);
    ActivePlayer::instance().setController(this);
    if (m_request.isLive)
        fireAndForget(m_zapper.loadProgramme(), "PlayerScreen", "Error loading programme");
}

// Returns true when the address was refused; the error is then on screen and loading has ended, so
// the caller only has to return. Both the first address and those of later channels pass through
// here before they reach the engine.
bool PlayerController::refuseAddress(const QString &address)
{
    const QString problem = PlaybackRequest::addressProblem(address, m_request.localFile);
    if (problem.isEmpty())
        return false;
    qInfo().noquote() << "[PlayerScreen] Refused address:" << Http::maskSecrets(address);
    setError(QStringLiteral("Chyba: ") + problem);
    setLoading(false);
    return true;
}

QCoro::Task<void> PlayerController::startPlayer()
{
    // The screen can be destroyed while this coroutine is suspended. The QPointer turns null then,
    // and it has to be tested before m_closed, which is a member of the object that may be gone.
    QPointer<PlayerController> self(this);
    setLoading(true);
    setError({});
    if (refuseAddress(m_currentUrl))
        co_return;
    try {
        auto &manager = PlayerManager::instance();
        co_await manager.ensureInitialized();
        if (!self || m_closed)
            co_return;
        PlaybackTimeline::mark("engine ready");
        co_await manager.updateSettings();
        if (!self || m_closed)
            co_return;
        PlaybackTimeline::mark("settings applied");
        MpvPlayer *player = manager.player();
        manager.controller();
        // From here on setVideoHost attaches the surface itself, so a host that is set only now
        // still gets its picture.
        m_engineReady = true;
        // Subscribed before open(), so the signals of the new file are not missed. The surface is
        // attached before it too: open() waits for a render context, and it is the surface that
        // announces one.
        subscribeEngine(player);
        attachSurface();

        co_await player->open(m_currentUrl, m_request.localFile);
        if (!self || m_closed)
            co_return;
        co_await QCoro::sleepFor(500ms);
        if (!self || m_closed)
            co_return;
        auto &tracker = PlayerProgressTracker::instance();
        const int startPosition = m_request.startPosition;
        // Live streams have no resume point, and a start position of 0 means playing from the
        // beginning, so both skip the seek.
        if (startPosition >= 1 && !m_request.isLive) {
            co_await player->seek(startPosition);
            if (!self || m_closed)
                co_return;
            // Tracking starts after the seek was sent, and onSeek follows once the tracker knows
            // which title it is following.
            co_await startTracking();
            if (!self || m_closed)
                co_return;
            co_await tracker.onSeek(startPosition);
        } else {
            co_await startTracking();
        }
        if (!self || m_closed)
            co_return;
        // Not awaited, so the loading state ends without waiting for the sync.
        tracker.immediateSyncNow();
        setLoading(false);
        Q_EMIT started();
        if (!m_request.isLive) {
            // With this as the context object the timer is cancelled if the controller is
            // destroyed. The m_closed test covers a screen that was closed but still exists.
            QTimer::singleShot(2000, this, [this] {
                if (!m_closed)
                    loadChapters();
            });
        }
    } catch (const std::exception &e) {
        // An error that arrives after the screen was left has nobody to be shown to.
        if (!self || m_closed)
            co_return;
        qInfo().noquote() << "[PlayerScreen] Error starting playback:" << Http::maskSecrets(QString::fromUtf8(e.what()));
        setError(QStringLiteral("Chyba: ") + QString::fromUtf8(e.what()));
        setLoading(false);
    }
}

QCoro::Task<void> PlayerController::startTracking()
{
    // A copy kept in the coroutine frame, so the values stay valid across the suspensions below.
    const PlaybackRequest r = m_request;
    if (r.isLive)
        co_return;
    QPointer<PlayerController> self(this);
    // The tracker is a singleton and may call these after the screen is gone. They go through the
    // QPointer and then answer 0.0 instead of reading a dead object.
    auto position = [self] { return self ? self->m_position : 0.0; };
    auto duration = [self] { return self ? self->m_duration : 0.0; };
    auto onWatched = [self] {
        if (self)
            Q_EMIT self->positionChanged();
    };
    const std::optional<QString> poster = r.posterUrl.isEmpty() ? std::nullopt : std::optional(r.posterUrl);
    auto &tracker = PlayerProgressTracker::instance();
    try {
        // A movie id wins over episode data. A request with neither, such as a plain file, is
        // played without tracking. Season 0 counts as an episode, since isEpisode() only asks for
        // numbers of 0 or more.
        if (r.movieTmdbId > 0) {
            co_await tracker.startTrackingMovie(r.movieTmdbId, r.title, poster, position, duration, onWatched);
        } else if (r.isEpisode()) {
            // Without a title, episode 3 is recorded as "Episode 3".
            const QString episodeTitle = r.episodeTitle.isEmpty()
                                             ? QStringLiteral("Episode ") + QString::number(r.episodeNumber)
                                             : r.episodeTitle;
            const QString showTitle = r.showTitle.isEmpty() ? r.title : r.showTitle;
            std::optional<QJsonObject> ids;
            if (!r.traktIds.isEmpty())
                ids = r.traktIds;
            co_await tracker.startTrackingEpisode(r.showTmdbId, r.seasonNumber, r.episodeNumber, episodeTitle,
                                                  showTitle, poster, ids, position, duration, onWatched);
        }
    } catch (const std::exception &e) {
        qInfo().noquote() << "[PlayerScreen] Error initializing progress tracking:" << e.what();
    }
}

void PlayerController::setPictureShown(bool shown)
{
    if (shown == m_pictureShown)
        return;
    m_pictureShown = shown;
    Q_EMIT pictureShownChanged();
}

void PlayerController::subscribeEngine(MpvPlayer *player)
{
    // The engine is shared and its signals tell only of changes, so its present state is copied
    // first. The matching signals are emitted at the end, when the copies and connections are all
    // in place.
    m_playing = player->playing();
    m_buffering = player->buffering();
    m_completed = player->completed();
    m_position = player->position();
    m_duration = player->duration();
    m_audioTracks.setEngineTracks(player->audioTracks());
    m_subtitleTracks.setEngineTracks(player->subtitleTracks());
    m_subtitleText = player->subtitleText();

    // The connections are collected in m_connections because the engine outlives the screen;
    // teardown() cuts them there.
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
        // The current chapter follows from the position and the intro from position and duration,
        // so both handlers recompute them.
        updateChapterState();
    });
    m_connections << connect(player, &MpvPlayer::durationChanged, this, [this](double d) {
        m_duration = d;
        Q_EMIT durationChanged();
        updateChapterState();
    });
    // Also ends the loading state, since a file that failed to load would otherwise leave the
    // spinner beside the error.
    m_connections << connect(player, &MpvPlayer::errorOccurred, this, [this](const QString &message) {
        setError(QStringLiteral("Chyba: ") + message);
        setLoading(false);
    });
    m_connections << connect(player, &MpvPlayer::tracksChanged, this,
                             [this, player] {
                                 // The engine's lists are fetched again as a whole, because
                                 // tracksChanged carries no data.
                                 m_audioTracks.setEngineTracks(player->audioTracks());
                                 m_subtitleTracks.setEngineTracks(player->subtitleTracks());
                                 Q_EMIT selectionChanged();
                             });
    // With the software surface, once its first picture is on screen: what
    // the overlay adds then (its blur pass) does not hold that picture back.
    if (auto *surface = qobject_cast<SoftwareVideoSurface *>(PlayerManager::instance().controller()))
        m_connections << connect(surface, &SoftwareVideoSurface::picturePresented, this,
                                 [this] { setPictureShown(true); });
    else
        m_connections << connect(player, &MpvPlayer::firstFrameShown, this, [this] { setPictureShown(true); });
    // The picture on the surface still belongs to the previous file, so it counts as not shown
    // until the new one has drawn.
    m_connections << connect(player, &MpvPlayer::fileRequested, this, [this] { setPictureShown(false); });
    m_connections << connect(player, &MpvPlayer::fileLoadedChanged, this, [this, player] {
        if (!player->fileLoaded())
            setPictureShown(false);
    });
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
    // A controller that never started has nothing to undo and must not stop an engine it did not
    // use. The flag is still set, so later calls return early.
    if (m_closed || !m_started) {
        m_closed = true;
        return;
    }
    // Set before the steps below, so that whatever they trigger already finds the screen closed.
    m_closed = true;
    ActivePlayer::instance().clear(this);
    // Cut before the engine is stopped: otherwise a playingChanged caused by the stop would still
    // reach the handler above and pause tracking or publish presence.
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_pointerTimer.stop();
    // With the connections gone m_position no longer changes, so the tracker's position callback
    // still gives the last place played rather than whatever the engine reports while stopping.
    fireAndForget(PlayerProgressTracker::instance().stopTracking(m_request.isLive), "PlayerScreen", "Error stopping tracking");
    if (PlayerManager::instance().isInitialized())
        fireAndForget(PlayerManager::instance().stop(), "PlayerScreen", "Error stopping playback");
    // Takes the shared surface out of this screen's item, leaving it free for the next host.
    detachSurface();
    m_presence.restoreMenu();
}

// --- state helpers ---------------------------------------------------------

void PlayerController::setLoading(bool loading)
{
    if (loading != m_loading) {
        m_loading = loading;
        Q_EMIT loadingChanged();
    }
}

// An empty text clears the error, as done at the start of each opening.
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
    // Restarting the single-shot timer moves the deadline, so the overlay hides after the last
    // movement and not after the first.
    m_pointerTimer.start(g_pointerHideMs);
}

void PlayerController::onPointerTimer()
{
    // While paused the overlay stays, and the timer has then run out. The playingChanged handler
    // starts it again when playback resumes.
    if (m_playing)
        setControlsVisible(false);
}

// --- keys ------------------------------------------------------------------

bool PlayerController::keyPressed(int key, bool autoRepeat)
{
    // The result says whether the key was consumed. Keys that have no effect in the current mode,
    // such as Up in a film, still return true so that they do not move the focus or act elsewhere.
    if (m_closed)
        return false;
    switch (key) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Select:
    case Qt::Key_MediaTogglePlayPause:
        // Repeats are swallowed, otherwise holding the key would flip between play and pause.
        if (!autoRepeat) {
            // While C is held, the confirm keys switch subtitles instead of pausing.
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
        // Repeats are let through here: holding the arrow keeps moving in 10 second steps.
        if (!m_request.isLive)
            fireAndForget(arrowSeek(key == Qt::Key_Left ? -10.0 : 10.0), "PlayerScreen", "Seek failed");
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Up means the previous entry in the list: from index 4 it asks for 3, and Down asks for
        // 5. An index outside the list is turned away in switchChannel.
        if (m_request.isLive)
            switchChannel(m_zapper.currentIndex() + (key == Qt::Key_Up ? -1 : 1));
        return true;
    case Qt::Key_MediaPlay:
        if (!autoRepeat)
            play();
        return true;
    case Qt::Key_MediaPause:
        if (!autoRepeat)
            pause();
        return true;
    case Qt::Key_MediaNext:
    case Qt::Key_MediaPrevious:
        if (m_request.isLive && !autoRepeat)
            switchChannel(m_zapper.currentIndex() + (key == Qt::Key_MediaPrevious ? -1 : 1));
        return true;
    case Qt::Key_VolumeUp:
    case Qt::Key_VolumeDown:
        // Steps of 5 percent, repeating while held; setVolume keeps the result between 0 and 1.
        setVolume(m_volume + (key == Qt::Key_VolumeUp ? 0.05 : -0.05));
        return true;
    case Qt::Key_Menu:
        // The menu key (a game controller's Start) brings the overlay up.
        pointerMoved();
        return true;
    case Qt::Key_X:
    case Qt::Key_MediaStop:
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
    // Some platforms send release and press pairs while a key is held. Those releases are marked
    // as repeats and must not end the held state.
    if (key == Qt::Key_C && !autoRepeat)
        m_cHeld = false;
}

// --- playback actions --------------------------------------------------------

void PlayerController::togglePlayPause()
{
    // Chosen by the state the engine last reported; m_playing itself changes only when the
    // engine's signal arrives.
    if (MpvPlayer *p = engine())
        fireAndForget(m_playing ? p->pause() : p->play(), "PlayerScreen", "Play/pause failed");
}

void PlayerController::play()
{
    if (MpvPlayer *p = engine())
        fireAndForget(p->play(), "PlayerScreen", "Play failed");
}

void PlayerController::pause()
{
    if (MpvPlayer *p = engine())
        fireAndForget(p->pause(), "PlayerScreen", "Pause failed");
}

void PlayerController::setVolume(double volume)
{
    volume = std::clamp(volume, 0.0, 1.0);
    // qFuzzyCompare compares relative to the size of the numbers and is of no use next to 0, so
    // both sides are shifted by 1.
    if (qFuzzyCompare(volume + 1.0, m_volume + 1.0))
        return;
    m_volume = volume;
    // Kept outside the object, so the next screen's slider starts where this one ended.
    g_volume = volume;
    Q_EMIT volumeChanged();
    // The engine counts in percent, sent with one decimal: 0.4567 becomes 457 after rounding and
    // goes out as 45.7.
    if (MpvPlayer *p = engine())
        fireAndForget(p->setProperty(QStringLiteral("volume"), std::round(volume * 1000.0) / 10.0), "PlayerScreen",
                      "Volume change failed");
}

void PlayerController::playButton()
{
    MpvPlayer *p = engine();
    if (!p)
        return;
    if (m_completed) {
        // The lambda has no captures because they would live in the temporary lambda object, which
        // is gone after this statement. Parameters are copied into the coroutine frame and survive
        // the suspension. Awaiting the seek first makes play() start from the beginning instead of
        // at the end.
        fireAndForget([](MpvPlayer *p) -> QCoro::Task<void> {
            co_await p->seek(0);
            co_await p->play();
        }(p), "PlayerScreen", "Replay failed");
    } else {
        togglePlayPause();
    }
}

void PlayerController::skipBy(double seconds)
{
    // The target may be negative, such as 4 - 10 = -6; seek() clamps it to the start.
    if (MpvPlayer *p = engine())
        fireAndForget(p->seek(m_position + seconds), "PlayerScreen", "Seek failed");
}

QCoro::Task<void> PlayerController::arrowSeek(double delta)
{
    MpvPlayer *p = engine();
    if (!p)
        co_return;
    // Forward from the end: nothing to seek to, nothing to report.
    if (delta > 0 && m_completed)
        co_return;
    QPointer<PlayerController> self(this);
    // Clamped here as well, because the same number is reported to the tracker: 10 seconds back
    // from 4 is reported as 0, not -6.
    const double target = qMax(0.0, m_position + delta);
    co_await p->seek(target);
    co_await reportSeek(target);
    if (self && !m_closed)
        updatePresence();
}

QCoro::Task<void> PlayerController::reportSeek(double position)
{
    auto &tracker = PlayerProgressTracker::instance();
    // Awaited before the sync, so that the sync starts only after the tracker has handled the new
    // position.
    co_await tracker.onSeek(position);
    co_await tracker.immediateSyncNow();
}

void PlayerController::seekBarReleased(int seconds)
{
    MpvPlayer *p = engine();
    if (!p)
        return;
    fireAndForget(p->seek(seconds), "PlayerScreen", "Seek failed");
    updatePresence();
}

// --- tracks ------------------------------------------------------------------

void PlayerController::selectTracks(int audio, int subtitle)
{
    fireAndForget(applyTracks(audio, subtitle), "PlayerScreen", "Error applying track selection");
}

// Applies the two choices one after the other and skips one that is unchanged or out of range.
// Subtitle -1 means off, while a negative audio index is ignored. If the engine refuses the audio
// track, the exception leaves the coroutine before the subtitle part, and both stored indexes keep
// their old values.
QCoro::Task<void> PlayerController::applyTracks(int audio, int subtitle)
{
    MpvPlayer *p = engine();
    if (!p)
        co_return;
    QPointer<PlayerController> self(this);
    // An index is stored only once the engine took the change.
    if (audio != m_selectedAudio && audio >= 0 && audio < m_audioTracks.engineCount()) {
        co_await p->setAudioTrack(m_audioTracks.idAt(audio));
        if (!self)
            co_return;
        m_selectedAudio = audio;
        Q_EMIT selectionChanged();
    }
    if (subtitle != m_selectedSubtitle && subtitle >= -1 && subtitle < m_subtitleTracks.engineCount()) {
        // Named first: a temporary of a conditional inside co_await is
        // destroyed twice by this compiler.
        const QString id = subtitle == -1 ? QStringLiteral("no") : m_subtitleTracks.idAt(subtitle);
        co_await p->setSubtitleTrack(id);
        if (!self)
            co_return;
        m_selectedSubtitle = subtitle;
        Q_EMIT selectionChanged();
    }
}

void PlayerController::toggleSubtitles()
{
    // Passing the current audio index leaves the sound alone. Switching on picks the first
    // subtitle track, not the one used before; without tracks, index 0 fails the range check and
    // nothing happens.
    selectTracks(m_selectedAudio, m_selectedSubtitle != -1 ? -1 : 0);
}

// --- chapters and intro ------------------------------------------------------

QCoro::Task<void> PlayerController::loadChapters()
{
    QPointer<PlayerController> self(this);
    const auto chapters = co_await ChapterProbe::load(engine(), m_currentUrl, m_request.localFile);
    if (!self || m_closed)
        co_return;
    // No value leaves the chapter list as it was. chaptersLoaded is emitted in both cases, so a
    // listener learns that the search is over even when it found nothing.
    if (chapters) {
        for (const VideoChapter &c : *chapters)
            qInfo().noquote() << "[PlayerScreen] Processed chapter:" << c.title << "at" << c.startSeconds;
        m_chapters.setChapters(*chapters);
        // Recomputed at once, because a paused film may send no position change to do it.
        updateChapterState();
    }
    Q_EMIT chaptersLoaded();
}

// Runs on each position and duration report, so the signals are emitted only when an index really
// changes. QML is then spared a refresh with every tick.
void PlayerController::updateChapterState()
{
    const QList<VideoChapter> &list = m_chapters.chapters();
    const int current = PlayerTracks::currentChapterIndex(list, m_position);
    if (current != m_currentChapter) {
        m_currentChapter = current;
        Q_EMIT currentChapterChanged();
    }
    const int intro = PlayerTracks::introChapterIndex(list, m_position, m_duration, isEpisode());
    if (intro != m_introChapter) {
        m_introChapter = intro;
        Q_EMIT introChapterChanged();
    }
}

void PlayerController::selectChapter(int index)
{
    MpvPlayer *p = engine();
    const QList<VideoChapter> &list = m_chapters.chapters();
    // The index comes from QML and may belong to an older list, so it is checked against the
    // present one.
    if (!p || index < 0 || index >= list.size())
        return;
    // Read out before the seek is started, so a chapter list replaced in the meantime cannot
    // change the target.
    const double target = list[index].startSeconds;
    fireAndForget([](MpvPlayer *p, PlayerController *self, double target) -> QCoro::Task<void> {
        co_await p->seek(target);
        co_await self->reportSeek(target);
    }(p, this, target), "PlayerScreen", "Chapter seek failed");
}

void PlayerController::skipIntro()
{
    MpvPlayer *p = engine();
    const QList<VideoChapter> &list = m_chapters.chapters();
    if (!p || m_introChapter < 0 || m_introChapter >= list.size())
        return;
    const double target = PlayerTracks::skipTarget(list, m_introChapter, m_duration);
    // Cleared before the seek, so the offer disappears at once and a second press returns at the
    // check above. The next position report works the index out again.
    m_introChapter = -1;
    Q_EMIT introChapterChanged();
    fireAndForget([](MpvPlayer *p, PlayerController *self, double target) -> QCoro::Task<void> {
        co_await p->seek(target);
        co_await self->reportSeek(target);
    }(p, this, target), "PlayerScreen", "Intro skip failed");
}

// --- live ----------------------------------------------------------------------

void PlayerController::switchChannel(int index)
{
    // The single gate for channel changes from keys and QML: it turns away films, closed screens
    // and indexes the zapper does not accept, so doSwitchChannel can dereference the current
    // channel.
    if (!m_request.isLive || !m_zapper.canSwitchTo(index) || m_closed)
        return;
    fireAndForget(doSwitchChannel(index), "PlayerScreen", "Error switching channel");
}

QCoro::Task<void> PlayerController::doSwitchChannel(int index)
{
    QPointer<PlayerController> self(this);
    // Has to come first, as current() below then returns the newly chosen channel. Title and logo
    // change right away, before the stream is open.
    m_zapper.select(index);
    const LiveChannel channel = *m_zapper.current();
    m_currentUrl = channel.url;
    m_currentTitle = channel.name;
    m_currentLogo = channel.logo.value_or(QString());
    Q_EMIT currentChanged();
    setLoading(true);
    setError({});
    // The zapper already stands on the refused channel, so Up and Down carry on from there.
    if (refuseAddress(m_currentUrl))
        co_return;
    try {
        if (MpvPlayer *p = engine())
            co_await p->open(m_currentUrl, m_request.localFile);
        if (!self || m_closed)
            co_return;
        // The programme is loaded after the stream was opened, so the guide does not delay the
        // picture.
        co_await m_zapper.loadProgramme();
    } catch (const std::exception &e) {
        if (!self || m_closed)
            co_return;
        setError(QStringLiteral("Chyba: ") + QString::fromUtf8(e.what()));
    }
    // Reached after a failure too: presence then names the chosen channel and loading ends, with
    // the error left on screen.
    if (!self || m_closed)
        co_return;
    updatePresence();
    setLoading(false);
}

// --- presence --------------------------------------------------------------------

void PlayerController::updatePresence()
{
    // Work that finishes late must not publish again after teardown() has put the menu presence
    // back.
    if (m_closed)
        return;
    PresencePublisher::Watching state;
    state.title = m_currentTitle;
    state.posterUrl = m_request.posterUrl;
    state.live = m_request.isLive;
    state.seasonNumber = m_request.seasonNumber;
    state.episodeNumber = m_request.episodeNumber;
    state.episodeTitle = m_request.episodeTitle;
    state.playing = m_playing;
    // Position as last reported by the engine. Presence is sent on start, play or pause, seeks and
    // channel changes, not with each position report.
    state.positionSeconds = m_position;
    m_presence.publish(state);
}

// --- subtitle style ------------------------------------------------------------

double PlayerController::subtitleFontSize() const { return SettingsService::instance().subtitleStyleConfig().fontSize; }
// The style getters read the settings on each call and the controller keeps no copy.
// subtitleStyleChanged, passed on since start(), tells the bindings to read them again.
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
    // Any alignment other than left or right is shown centred.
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
    // The cast drops the fraction, so 59.9 seconds is formatted as 59.
    return PlayerTracks::formatDuration(qint64(seconds));
}

QString PlayerController::formatClock(qint64 msSinceEpoch)
{
    return PlayerTracks::formatClock(msSinceEpoch);
}
