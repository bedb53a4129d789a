/*
 * Drives an mpv engine from Qt without blocking on its commands. The engine signals from its own
 * thread that events wait; a queued call then drains them on the player's thread, where property
 * changes update cached state and emit signals only when a value differs. Commands and property
 * writes are coroutines: each sends a request with an id, suspends, and is resumed when the reply
 * with that id is drained. Hence nothing that awaits an answer can finish unless the event loop
 * runs. Opening a file waits for the video surface first, and a generation counter drops requests
 * overtaken by a newer one.
 */
#include "MpvPlayer.h"


#include "Http.h"
#include "NetworkFailure.h"
#include "MpvNode.h"
#include "PlaybackTimeline.h"

#include <QDebug>
#include <QRegularExpression>
#include <QTimer>
#include <coroutine>
#include <exception>
#include <mpv/client.h>

MpvError::MpvError(int code, const QString &what)
    : std::runtime_error(what.toStdString()), m_code(code)
{
}

// Runs when the last shared_ptr to the core goes, including when createCore() throws half way.
MpvCore::~MpvCore()
{
    if (handle)
        mpv_terminate_destroy(handle);
}

namespace {
// Called on a thread of the engine, where libmpv's functions must not be called; it therefore only
// posts to the player's thread. The method is looked up by its name as text, so renaming it breaks
// this without a compile error.
void wakeup(void *ctx)
{
    auto *player = static_cast<MpvPlayer *>(ctx);
    QMetaObject::invokeMethod(player, "drainEventsQueued", Qt::QueuedConnection);
}

// Properties the player follows; their changes arrive as events.
const char *const kObserved[] = {"pause", "idle-active", "paused-for-cache", "eof-reached", "time-pos",
                                 "duration", "track-list", "sub-text", "dwidth", "dheight", "chapter-list"};

// Examples: "unknown6" loses its first 7 letters and becomes "6.0", "5.1(side)" is cut at the
// bracket to "5.1", "stereo" becomes "2.0". Other names, and an empty one, are returned as they
// are.
QString channelLayout(const QString &layout)
{
    // mpv names some layouts; show them the way receivers and remotes do.
    static const QHash<QString, QString> names = {{"mono", "1.0"}, {"stereo", "2.0"}, {"quad", "4.0"}};
    QString out = layout;
    if (out.startsWith(QLatin1String("unknown")))
        return out.mid(7) + QStringLiteral(".0");
    const int paren = out.indexOf('(');
    if (paren > 0)
        out = out.left(paren);
    return names.value(out, out);
}
} // namespace

// Suspends a coroutine until handleEvent() receives the reply with this id. The awaiter sits in
// the suspended coroutine's frame, so the captured this stays valid until the resume. Registering
// after the request was sent loses no reply as long as sending and draining happen on the same
// thread.
struct MpvPlayer::ReplyAwaiter
{
    MpvPlayer *player;
    quint64 id;
    int result = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h)
    {
        player->m_waiters.insert(id, [this, h](int r) {
            // Stored before the resume, because await_resume() reads it at once.
            result = r;
            h.resume();
        });
    }
    int await_resume() const noexcept { return result; }
};

MpvPlayer::MpvPlayer(const MpvOptions &options, QObject *parent) : MpvPlayer(createCore(options), parent)
{
}

// The engine keeps a raw pointer to this object from here on; the destructor takes it back.
MpvPlayer::MpvPlayer(std::shared_ptr<MpvCore> core, QObject *parent) : QObject(parent), m_core(std::move(core))
{
    mpv_set_wakeup_callback(m_core->handle, wakeup, this);
}

// Options go in before mpv_initialize(), as several of them have no effect later; observing
// properties follows once the engine runs.
std::shared_ptr<MpvCore> MpvPlayer::createCore(const MpvOptions &options)
{
    mpv_handle *h = mpv_create();
    if (!h)
        throw MpvError(MPV_ERROR_NOMEM, QStringLiteral("Failed to create the mpv engine"));
    // Owns the handle from here, so every throw below also ends the engine.
    auto core = std::make_shared<MpvCore>(h);

    auto set = [h](const char *name, const QString &value) {
        const int rc = mpv_set_option_string(h, name, value.toUtf8().constData());
        if (rc < 0)
            throw MpvError(rc, QStringLiteral("Invalid engine option %1: %2").arg(QString::fromUtf8(name),
                                                                              QString::fromUtf8(mpv_error_string(rc))));
    };
    // The same limit applies separately to data ahead of and behind the playing position: 50 MiB
    // here allows about 100 MiB in total.
    const QString cache = QString::number(options.demuxerCacheBytes);
    set("vo", options.videoOutput);
    set("demuxer-max-bytes", cache);
    set("demuxer-max-back-bytes", cache);
    set("demuxer-lavf-o", QStringLiteral("protocol_whitelist=[%1]").arg(protocolWhitelist(false)));
    // The engine accepts any certificate unless told otherwise: HTTPS streams
    // are verified against the system's certificate authorities like every
    // other connection of the application.
    set("tls-verify", QStringLiteral("yes"));
    set("idle", QStringLiteral("yes"));
    set("keep-open", QStringLiteral("yes"));
    // The application draws subtitles itself from "sub-text".
    set("sub-visibility", QStringLiteral("no"));
    set("input-default-bindings", QStringLiteral("no"));
    set("input-vo-keyboard", QStringLiteral("no"));
    set("osc", QStringLiteral("no"));
    set("ytdl", QStringLiteral("no"));
    set("load-scripts", QStringLiteral("no"));
    // The engine's own scripts (statistics page, console, conditional
    // profiles) are never used here; each costs a script thread and its
    // start-up when the engine is made. Older engines lack some of these
    // switches, which is fine.
    for (const char *script : {"load-stats-overlay", "load-osd-console", "load-auto-profiles"})
        mpv_set_option_string(h, script, "no");
    set("audio-client-name", QStringLiteral("Lumovka"));
    set("terminal", QStringLiteral("no"));
    // Applied last, so an extra option overrides a default set above. A name or value the engine
    // refuses makes the creation fail.
    for (const auto &[name, value] : options.extra)
        set(name.toUtf8().constData(), value);

    mpv_request_log_messages(h, "error");
    const int rc = mpv_initialize(h);
    if (rc < 0)
        throw MpvError(rc, QStringLiteral("Failed to initialise the mpv engine: %1")
                               .arg(QString::fromUtf8(mpv_error_string(rc))));
    // No id is needed because handleProperty() goes by name. The node format lets one conversion
    // serve numbers, flags, texts and lists alike.
    for (const char *name : kObserved)
        mpv_observe_property(h, 0, name, MPV_FORMAT_NODE);
    return core;
}

// The core may live on with another holder, so the callback has to be removed before this object
// is gone. Calls already queued are dropped by Qt along with their receiver.
MpvPlayer::~MpvPlayer()
{
    if (m_core)
        mpv_set_wakeup_callback(m_core->handle, nullptr, nullptr);
}

void MpvPlayer::drainEventsQueued()
{
    drainEvents();
}

// One wakeup can stand for many events, so the queue is emptied completely each time.
void MpvPlayer::drainEvents()
{
    mpv_handle *h = handle();
    while (h) {
        // A timeout of 0 returns at once. The event is valid only until the next mpv_wait_event(),
        // so handleEvent() must copy whatever it keeps.
        mpv_event *event = mpv_wait_event(h, 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(event);
    }
    reportEndError();
}

void MpvPlayer::reportEndError()
{
    if (!m_pendingEndError)
        return;
    QString message = QString::fromUtf8(mpv_error_string(*m_pendingEndError));
    // Cleared before the signal goes out, so a failure is reported once even if a receiver reacts
    // by opening another file.
    m_pendingEndError.reset();
    // Builds for instance "loading failed (log line)"; after a TLS failure that whole text moves
    // into brackets behind the certificate message.
    if (!m_lastErrorLog.isEmpty())
        message += QStringLiteral(" (") + m_lastErrorLog + QStringLiteral(")");
    // A refused certificate is told as such, not as a file that could not be
    // loaded.
    if (m_tlsFailed)
        message = Http::failureText(QNetworkReply::SslHandshakeFailedError) + QStringLiteral(" (") + message
            + QLatin1Char(')');
    qInfo().noquote() << "[PlayerManager] Playback error:" << message;
    Q_EMIT errorOccurred(message);
}

void MpvPlayer::handleEvent(const mpv_event *event)
{
    switch (event->event_id) {
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto *prop = static_cast<const mpv_event_property *>(event->data);
        QVariant value;
        // A property that is unavailable comes without a node. The value then stays invalid and
        // handleProperty() treats it as zero, false or empty.
        if (prop->format == MPV_FORMAT_NODE)
            value = MpvNode::toVariant(static_cast<const mpv_node *>(prop->data));
        handleProperty(QString::fromUtf8(prop->name), value);
        break;
    }
    case MPV_EVENT_COMMAND_REPLY:
    case MPV_EVENT_SET_PROPERTY_REPLY: {
        // Taken out of the map before it is called: resuming the coroutine may send the next
        // request and change m_waiters. An id nobody waits for yields an empty function and is
        // ignored.
        auto waiter = m_waiters.take(event->reply_userdata);
        if (waiter)
            waiter(event->error);
        break;
    }
    case MPV_EVENT_START_FILE:
        // From here on the engine's position and length are the new file's.
        m_awaitingStart = false;
        reportEndError(); // the previous file's failure, before its log is forgotten
        // Holds buffering on while the file opens, even if "paused-for-cache" reports false
        // meanwhile.
        m_loading = true;
        m_lastErrorLog.clear();
        m_tlsFailed = false;
        setBuffering(true);
        break;
    case MPV_EVENT_FILE_LOADED:
        PlaybackTimeline::mark("file loaded");
        // Buffering itself is not lowered here but with the playback restart below, when there is
        // something to show.
        m_loading = false;
        m_fileLoaded = true;
        Q_EMIT fileLoadedChanged();
        updatePlaying();
        // Carries out a seek that was asked for before the file was loaded. m_fileLoaded is
        // already true, so seek() sends it now and does not store it again. Nobody awaits the
        // task, so a failure is only logged.
        if (m_pendingSeek) {
            const double target = *m_pendingSeek;
            m_pendingSeek.reset();
            seek(target).then([] {}, [](const std::exception &e) {
                qInfo().noquote() << "[PlayerManager] Deferred seek failed:" << e.what();
            });
        }
        break;
    case MPV_EVENT_AUDIO_RECONFIG:
        PlaybackTimeline::mark("audio reconfigured");
        break;
    case MPV_EVENT_VIDEO_RECONFIG:
        PlaybackTimeline::mark("video reconfigured");
        break;
    case MPV_EVENT_PLAYBACK_RESTART:
        PlaybackTimeline::mark("playback started");
        if (m_loading || m_buffering) {
            m_loading = false;
            // Stays on if the engine is waiting for its cache at this moment.
            setBuffering(m_pausedForCache);
        }
        // mpv also reports a restart after a seek, so receivers can get this more than once per
        // file.
        Q_EMIT firstFrameShown();
        break;
    case MPV_EVENT_END_FILE: {
        const auto *ef = static_cast<const mpv_event_end_file *>(event->data);
        m_loading = false;
        // The entry was replaced by what it points to, a playlist for instance, and the next file
        // follows; the state is not torn down in between.
        if (ef->reason == MPV_END_FILE_REASON_REDIRECT)
            break;
        m_fileLoaded = false;
        m_pendingSeek.reset();
        Q_EMIT fileLoadedChanged();
        setBuffering(false);
        updatePlaying();
        // The engine hands out its log lines only once its event queue is
        // empty, so the lines explaining this failure come after it: the
        // message is composed when the queue has been drained.
        if (ef->reason == MPV_END_FILE_REASON_ERROR)
            m_pendingEndError = ef->error;
        break;
    }
    case MPV_EVENT_LOG_MESSAGE: {
        const auto *msg = static_cast<const mpv_event_log_message *>(event->data);
        // Masked before it is stored, since the text ends up both in the log and in the message
        // shown for a failure.
        const QString text = Http::maskSecrets(QString::fromUtf8(msg->text).trimmed());
        m_lastErrorLog = text;
        // The word boundaries matter: "lossless" contains "ssl" but must not count as a TLS
        // failure. The flag stays set until the next file starts, while m_lastErrorLog keeps only
        // the latest line.
        static const QRegularExpression tlsFailure(QStringLiteral("certificate|\\btls\\b|\\bssl\\b|handshake"),
                                                   QRegularExpression::CaseInsensitiveOption);
        if (tlsFailure.match(QString::fromUtf8(msg->prefix) + QLatin1Char(' ') + text).hasMatch())
            m_tlsFailed = true;
        qInfo().noquote() << QStringLiteral("[mpv] %1: %2").arg(QString::fromUtf8(msg->prefix), text);
        break;
    }
    default:
        break;
    }
}

void MpvPlayer::handleProperty(const QString &name, const QVariant &value)
{
    // After open() has reset both values, late reports of the previous file can still arrive.
    // Without this check a position of 0 would jump back to, say, 1500 s until the new file
    // starts.
    if (m_awaitingStart && (name == QLatin1String("time-pos") || name == QLatin1String("duration")))
        return;
    if (name == QLatin1String("time-pos")) {
        const double pos = value.isValid() ? value.toDouble() : 0.0;
        if (pos != m_position) {
            m_position = pos;
            Q_EMIT positionChanged(pos);
        }
    } else if (name == QLatin1String("duration")) {
        const double d = value.isValid() ? value.toDouble() : 0.0;
        if (d != m_duration) {
            m_duration = d;
            Q_EMIT durationChanged(d);
        }
    } else if (name == QLatin1String("pause")) {
        m_pause = value.toBool();
        updatePlaying();
    } else if (name == QLatin1String("idle-active")) {
        m_idle = value.toBool();
        updatePlaying();
    } else if (name == QLatin1String("paused-for-cache")) {
        // The end of a cache pause does not end buffering while the file is still loading.
        m_pausedForCache = value.toBool();
        setBuffering(m_pausedForCache || m_loading);
    } else if (name == QLatin1String("eof-reached")) {
        // With keep-open the engine halts on the last frame and sets this property; seeking back
        // or loading another file clears it, and completed follows.
        const bool eof = value.toBool();
        if (eof != m_completed) {
            m_completed = eof;
            Q_EMIT completedChanged(eof);
        }
    } else if (name == QLatin1String("chapter-list")) {
        QList<VideoChapter> chapters;
        for (const QVariant &v : value.toList()) {
            const QVariantMap c = v.toMap();
            const QString title = c.value(QStringLiteral("title")).toString();
            chapters.append({title.isEmpty() ? QStringLiteral("Kapitola") : title,
                             c.value(QStringLiteral("time")).toDouble()});
        }
        if (chapters != m_chapters) {
            m_chapters = chapters;
            Q_EMIT chaptersChanged();
        }
    } else if (name == QLatin1String("track-list")) {
        rebuildTracks(value.toList());
    } else if (name == QLatin1String("dwidth") || name == QLatin1String("dheight")) {
        // Width and height arrive as separate events, so a change from 1280x720 to 1920x1080
        // passes through 1920x720 and emits twice.
        const int v = value.isValid() ? value.toInt() : 0;
        const QSize size = name == QLatin1String("dwidth") ? QSize(v, m_videoSize.height()) : QSize(m_videoSize.width(), v);
        if (size != m_videoSize) {
            m_videoSize = size;
            Q_EMIT videoSizeChanged();
        }
    } else if (name == QLatin1String("sub-text")) {
        const QString text = value.toString();
        if (text != m_subtitleText) {
            m_subtitleText = text;
            Q_EMIT subtitleTextChanged(text);
        }
    }
}

// Derived from three reported states, each of which calls this on a change. Waiting for the cache
// does not count as paused, so playing stays true while buffering.
void MpvPlayer::updatePlaying()
{
    const bool playing = m_fileLoaded && !m_idle && !m_pause;
    if (playing != m_playing) {
        m_playing = playing;
        Q_EMIT playingChanged(playing);
    }
}

void MpvPlayer::setBuffering(bool value)
{
    if (value != m_buffering) {
        m_buffering = value;
        Q_EMIT bufferingChanged(value);
    }
}

// Both lists begin with the entries "auto" and "no", followed by the file's own tracks. Ids are
// texts, so any of them can be passed straight to setAudioTrack() or setSubtitleTrack(). Video
// tracks are left out.
void MpvPlayer::rebuildTracks(const QVariantList &trackList)
{
    auto pseudo = [](const char *id) {
        return QVariantMap{{"id", QString::fromLatin1(id)}, {"title", QString()}, {"language", QString()},
                           {"codec", QString()}, {"channels", QString()}};
    };
    QVariantList audio{pseudo("auto"), pseudo("no")};
    QVariantList subs{pseudo("auto"), pseudo("no")};
    for (const QVariant &v : trackList) {
        const QVariantMap t = v.toMap();
        const QString type = t.value("type").toString();
        QVariantMap entry{{"id", QString::number(t.value("id").toLongLong())},
                          {"title", t.value("title").toString()},
                          {"language", t.value("lang").toString()},
                          {"codec", t.value("codec").toString()},
                          {"channels", channelLayout(t.value("demux-channels").toString())},
                          {"selected", t.value("selected").toBool()}};
        if (type == QLatin1String("audio"))
            audio.append(entry);
        else if (type == QLatin1String("sub"))
            subs.append(entry);
    }
    // "selected" is part of each entry, so switching tracks also counts as a change.
    if (audio != m_audioTracks || subs != m_subtitleTracks) {
        m_audioTracks = audio;
        m_subtitleTracks = subs;
        Q_EMIT tracksChanged();
    }
}

QCoro::Task<int> MpvPlayer::awaitReply(quint64 id)
{
    co_return co_await ReplyAwaiter{this, id};
}

// Completes when the engine has answered, and throws MpvError with the command's name if it
// refused.
QCoro::Task<void> MpvPlayer::command(QVariantList args)
{
    mpv_handle *h = handle();
    MpvNode::Builder node(args);
    const quint64 id = nextReplyId();
    int rc = mpv_command_node_async(h, id, node.node());
    // A negative code means the request was not queued. No reply would ever come, so it must not
    // be awaited.
    if (rc >= 0)
        rc = co_await awaitReply(id);
    if (rc < 0)
        throw MpvError(rc, QStringLiteral("%1: %2").arg(args.value(0).toString(),
                                                        QString::fromUtf8(mpv_error_string(rc))));
}

// The variant's type selects the node format: a bool is sent as a flag, a string as text, a map as
// a node map.
QCoro::Task<void> MpvPlayer::setProperty(QString name, QVariant value)
{
    mpv_handle *h = handle();
    MpvNode::Builder node(value);
    const quint64 id = nextReplyId();
    int rc = mpv_set_property_async(h, id, name.toUtf8().constData(), MPV_FORMAT_NODE, node.node());
    if (rc >= 0)
        rc = co_await awaitReply(id);
    if (rc < 0)
        throw MpvError(rc, QStringLiteral("%1 = %2: %3").arg(name, value.toString(),
                                                             QString::fromUtf8(mpv_error_string(rc))));
}

// Blocks until the engine answers, unlike the coroutines above. On failure the node is not filled
// in, so it is neither read nor freed.
QVariant MpvPlayer::getProperty(const QString &name) const
{
    mpv_node node;
    if (mpv_get_property(handle(), name.toUtf8().constData(), MPV_FORMAT_NODE, &node) < 0)
        return {};
    QVariant v = MpvNode::toVariant(&node);
    mpv_free_node_contents(&node);
    return v;
}

void MpvPlayer::setRenderContextReady(bool ready)
{
    if (ready == m_renderReady)
        return;
    // Set before the waiters run, because open() checks the flag again once it is resumed.
    m_renderReady = ready;
    Q_EMIT renderContextReadyChanged(ready);
    if (ready) {
        // The list is emptied first: a resumed coroutine may wait again and append to it during
        // the loop.
        const auto waiters = std::exchange(m_renderReadyWaiters, {});
        for (const auto &w : waiters)
            w();
    }
}

namespace {
// Being resumed does not mean the surface is ready, as the time limit in open() wakes the waiters
// too.
struct RenderReadyAwaiter
{
    QList<std::function<void()>> *waiters;
    bool ready;
    bool await_ready() const noexcept { return ready; }
    void await_suspend(std::coroutine_handle<> h) { waiters->append([h] { h.resume(); }); }
    void await_resume() const noexcept {}
};
} // namespace

// Network protocols and inline data are allowed for every file, "file" only on request. The engine
// starts with the strict list and open() sets the list anew for each title.
QString MpvPlayer::protocolWhitelist(bool allowLocalFiles)
{
    QString list = QStringLiteral("udp,rtp,rtsp,rtmp,rtmps,tcp,tls,data,http,https,crypto,httpproxy");
    if (allowLocalFiles)
        list += QStringLiteral(",file");
    return list;
}

// Returns once the engine has accepted the file, not when it is loaded. Later failures arrive
// through errorOccurred().
QCoro::Task<void> MpvPlayer::open(QString url, bool allowLocalFiles)
{
    if (!m_renderReady) {
        // A file opened before the render context exists fails in mpv; wait
        // for the surface (it appears with its first frame in the window).
        QTimer::singleShot(10000, this, [this] {
            // After ten seconds the waiters are resumed without a surface, and open() then throws.
            const auto waiters = std::exchange(m_renderReadyWaiters, {});
            for (const auto &w : waiters)
                w();
        });
        co_await RenderReadyAwaiter{&m_renderReadyWaiters, m_renderReady};
        if (!m_renderReady)
            throw MpvError(MPV_ERROR_UNINITIALIZED, QStringLiteral("The video surface is not ready"));
    }
    m_pendingSeek.reset();
    // Identifies this request. If it gets 4 and stop() or another open() raises the counter to 5
    // during the waits below, the comparison fails and no file is loaded.
    const quint64 generation = ++m_openGeneration;
    // The new file starts at its beginning, of a length not known yet.
    m_awaitingStart = true;
    if (m_position != 0.0) {
        m_position = 0.0;
        Q_EMIT positionChanged(0.0);
    }
    if (m_duration != 0.0) {
        m_duration = 0.0;
        Q_EMIT durationChanged(0.0);
    }
    Q_EMIT fileRequested();
    // Choices made for the previous title would carry over to this one: a new
    // title starts playing, with the engine's own audio choice and no subtitles.
    // The engine handles requests in the order they come, so the four go out
    // together; the file is loaded once all are answered (the protocols it
    // may use among them).
    PlaybackTimeline::mark("file options sent");
    // Sent as a map, so the commas in the protocol list need no brackets, unlike in the option
    // text of createCore().
    QVariantMap lavfOptions;
    lavfOptions.insert(QStringLiteral("protocol_whitelist"), protocolWhitelist(allowLocalFiles));
    // A QCoro task runs up to its first suspension as soon as it is created, so each of these
    // lines already sends its request.
    QCoro::Task<void> pausing = setProperty(QStringLiteral("pause"), false);
    QCoro::Task<void> audio = setProperty(QStringLiteral("aid"), QStringLiteral("auto"));
    QCoro::Task<void> subtitles = setProperty(QStringLiteral("sid"), QStringLiteral("no"));
    QCoro::Task<void> protocols = setProperty(QStringLiteral("demuxer-lavf-o"), lavfOptions);
    // Every answer is awaited (a request still waiting must not outlive its
    // task); the first failure is reported.
    std::exception_ptr failure;
    QCoro::Task<void> *const steps[] = {&pausing, &audio, &subtitles, &protocols};
    for (QCoro::Task<void> *step : steps) {
        try {
            co_await *step;
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    // m_awaitingStart is left alone, because the newer call has already set it to suit itself.
    if (generation != m_openGeneration) {
        // Stopped (the user left) or replaced by a newer file meanwhile: the
        // file must not start behind the user's back.
        co_return;
    }
    if (failure) {
        // No new file will start to clear this, and position and length would stay ignored.
        m_awaitingStart = false;
        std::rethrow_exception(failure);
    }
    const QVariantList args{QString::fromLatin1("loadfile"), url, QString::fromLatin1("replace")};
    PlaybackTimeline::mark("loadfile sent");
    try {
        co_await command(args);
    } catch (...) {
        m_awaitingStart = false;
        throw;
    }
}

QCoro::Task<void> MpvPlayer::stop()
{
    m_pendingSeek.reset();
    // Makes an open() that is still waiting for its answers give up before it loads the file.
    ++m_openGeneration;
    m_awaitingStart = false;
    const QVariantList args{QString::fromLatin1("stop")};
    co_await command(args);
}

QCoro::Task<void> MpvPlayer::play()
{
    co_await setProperty(QStringLiteral("pause"), false);
}

QCoro::Task<void> MpvPlayer::pause()
{
    co_await setProperty(QStringLiteral("pause"), true);
}

// Goes by the derived state, so with no file loaded it takes the play branch and clears the pause.
QCoro::Task<void> MpvPlayer::playOrPause()
{
    if (m_playing)
        co_await pause();
    else
        co_await play();
}

QCoro::Task<void> MpvPlayer::seek(double seconds)
{
    // mpv reads a negative absolute target as counted from the end.
    const double target = qMax(0.0, seconds);
    // Only the latest target is kept. The task completes at once, and the seek follows when the
    // file is loaded.
    if (!m_fileLoaded) {
        m_pendingSeek = target;
        co_return;
    }
    // At the end already: a seek to or past it would take the engine out of
    // its end state and leave it paused on the last frame as if mid-way.
    if (m_completed && m_duration > 0 && target >= m_duration)
        co_return;
    const QVariantList args{QString::fromLatin1("seek"), target, QString::fromLatin1("absolute")};
    co_await command(args);
}

// Takes an id from the track lists: a number as text, "auto" or "no".
QCoro::Task<void> MpvPlayer::setAudioTrack(QString id)
{
    co_await setProperty(QStringLiteral("aid"), id);
}

QCoro::Task<void> MpvPlayer::setSubtitleTrack(QString id)
{
    co_await setProperty(QStringLiteral("sid"), id);
}
