#pragma once

#include "PlayerTracks.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QSize>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

struct mpv_handle;
struct mpv_event;

// Failure reported by the engine for a command or property change.
class MpvError : public std::runtime_error
{
public:
    MpvError(int code, const QString &what);
    int code() const { return m_code; }

private:
    int m_code;
};

// The mpv core, shared between the player and the render side. The render
// side keeps a reference while its render context lives, so the core is
// destroyed only after every render context was freed.
struct MpvCore
{
    explicit MpvCore(mpv_handle *h) : handle(h) {}
    ~MpvCore();
    MpvCore(const MpvCore &) = delete;
    MpvCore &operator=(const MpvCore &) = delete;
    mpv_handle *handle;
};

// Creation options of the engine (fixed once the engine exists).
struct MpvOptions
{
    qint64 demuxerCacheBytes = 32LL * 1024 * 1024;
    QString videoOutput = QStringLiteral("libmpv");
    // Extra options applied before initialisation (name, value).
    QList<QPair<QString, QString>> extra;
};

// The playback engine: an mpv instance whose state reaches Qt as properties
// and signals. Commands and property writes are asynchronous; nothing here
// blocks the UI thread on the engine.
class MpvPlayer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The engine belongs to PlayerManager")
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(bool buffering READ buffering NOTIFY bufferingChanged)
    Q_PROPERTY(bool completed READ completed NOTIFY completedChanged)
    Q_PROPERTY(double position READ position NOTIFY positionChanged)
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(QVariantList audioTracks READ audioTracks NOTIFY tracksChanged)
    Q_PROPERTY(QVariantList subtitleTracks READ subtitleTracks NOTIFY tracksChanged)
    Q_PROPERTY(QString subtitleText READ subtitleText NOTIFY subtitleTextChanged)
    Q_PROPERTY(bool fileLoaded READ fileLoaded NOTIFY fileLoadedChanged)
public:
    explicit MpvPlayer(const MpvOptions &options, QObject *parent = nullptr);
    // Wraps a core made by createCore (which may run on any thread).
    explicit MpvPlayer(std::shared_ptr<MpvCore> core, QObject *parent = nullptr);
    // Creates and initialises an engine; throws MpvError.
    static std::shared_ptr<MpvCore> createCore(const MpvOptions &options);
    ~MpvPlayer() override;

    std::shared_ptr<MpvCore> core() const { return m_core; }
    mpv_handle *handle() const { return m_core ? m_core->handle : nullptr; }

    bool playing() const { return m_playing; }
    bool buffering() const { return m_buffering; }
    bool completed() const { return m_completed; }
    double position() const { return m_position; }
    double duration() const { return m_duration; }
    QVariantList audioTracks() const { return m_audioTracks; }
    QVariantList subtitleTracks() const { return m_subtitleTracks; }
    QString subtitleText() const { return m_subtitleText; }
    bool fileLoaded() const { return m_fileLoaded; }
    bool renderContextReady() const { return m_renderReady; }
    // The picture's display size (0x0 before the video is known).
    QSize videoSize() const { return m_videoSize; }

    // The stream's chapters as the engine read them (empty before the file
    // is loaded or when it has none).
    QList<VideoChapter> chapters() const { return m_chapters; }

    // Opens the address (replacing the current file); playback starts by
    // itself. Waits until a render context exists first. Without
    // allowLocalFiles the demuxer may open network protocols only (no
    // "file"), so a stream cannot pull in files of this computer.
    QCoro::Task<void> open(QString url, bool allowLocalFiles = false);
    // The demuxer's protocol whitelist for an open.
    static QString protocolWhitelist(bool allowLocalFiles);
    QCoro::Task<void> stop();
    QCoro::Task<void> play();
    QCoro::Task<void> pause();
    QCoro::Task<void> playOrPause();
    // Absolute seek in seconds, clamped to the start. Before the file is
    // loaded the seek is kept and applied once it is; once the file has
    // ended, a seek to its end or past it does nothing.
    QCoro::Task<void> seek(double seconds);
    // Track ids as listed in audioTracks/subtitleTracks ("auto", "no", or a number).
    QCoro::Task<void> setAudioTrack(QString id);
    QCoro::Task<void> setSubtitleTrack(QString id);

    // Throws MpvError when the engine refuses the value.
    QCoro::Task<void> setProperty(QString name, QVariant value);
    QCoro::Task<void> command(QVariantList args);
    // Synchronous read for diagnostics and measurements (frame counters).
    QVariant getProperty(const QString &name) const;

    // Called (on the UI thread) by the video surface.
    void setRenderContextReady(bool ready);

Q_SIGNALS:
    void playingChanged(bool playing);
    void bufferingChanged(bool buffering);
    void completedChanged(bool completed);
    void positionChanged(double position);
    void durationChanged(double duration);
    void tracksChanged();
    void chaptersChanged();
    void subtitleTextChanged(const QString &text);
    void fileLoadedChanged();
    void errorOccurred(const QString &message);
    void renderContextReadyChanged(bool ready);
    void videoSizeChanged();
    // A new file is about to be loaded (pictures drawn before belong to the
    // previous one).
    void fileRequested();
    void firstFrameShown();

private:
    Q_INVOKABLE void drainEventsQueued();
    struct ReplyAwaiter;
    friend struct ReplyAwaiter;
    QCoro::Task<int> awaitReply(quint64 id);
    void drainEvents();
    void handleEvent(const mpv_event *event);
    void reportEndError();
    void handleProperty(const QString &name, const QVariant &value);
    void updatePlaying();
    void setBuffering(bool value);
    void rebuildTracks(const QVariantList &trackList);
    quint64 nextReplyId() { return ++m_replyCounter; }

    std::shared_ptr<MpvCore> m_core;
    quint64 m_replyCounter = 0;
    QHash<quint64, std::function<void(int)>> m_waiters;
    QList<std::function<void()>> m_renderReadyWaiters;

    bool m_pause = false;
    bool m_idle = true;
    bool m_fileLoaded = false;
    std::optional<int> m_pendingEndError; // a failed file, told once its log lines are read
    bool m_tlsFailed = false; // the engine's log told of a refused secure connection
    bool m_loading = false;
    // A file was asked for and the engine has not started it yet: what it
    // reports of position and length still belongs to the previous file.
    bool m_awaitingStart = false;
    // Counts opens and stops: an open whose file options were still being
    // answered when a later open or a stop was asked for loads nothing.
    quint64 m_openGeneration = 0;
    bool m_pausedForCache = false;
    bool m_playing = false;
    bool m_buffering = false;
    bool m_completed = false;
    bool m_renderReady = false;
    double m_position = 0;
    double m_duration = 0;
    std::optional<double> m_pendingSeek;
    QVariantList m_audioTracks;
    QVariantList m_subtitleTracks;
    QList<VideoChapter> m_chapters;
    QString m_subtitleText;
    QString m_lastErrorLog;
    QSize m_videoSize;
};
