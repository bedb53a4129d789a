#pragma once

#include "ChannelZapper.h"
#include "PlaybackRequest.h"
#include "PlayerModels.h"
#include "PresencePublisher.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class MpvPlayer;

// The state of the player screen: opening the request in the shared engine,
// playing and paused, the overlay, keys, tracks, chapters and intro skip,
// the subtitle style. Live zapping, the Discord presence and the chapter
// lookup are its collaborators (ChannelZapper, PresencePublisher,
// ChapterProbe); watch history is the progress tracker's. The QML screen
// binds to its properties and forwards input to it.
class PlayerController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    // What the opener passes; set before start().
    Q_PROPERTY(PlaybackRequest request READ request WRITE setRequest NOTIFY requestChanged)
    // Where the video surface is shown.
    Q_PROPERTY(QQuickItem *videoHost READ videoHost WRITE setVideoHost NOTIFY videoHostChanged)

    // Screen state.
    Q_PROPERTY(QString currentUrl READ currentUrl NOTIFY currentChanged)
    Q_PROPERTY(QString currentTitle READ currentTitle NOTIFY currentChanged)
    Q_PROPERTY(QString currentLogo READ currentLogo NOTIFY currentChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(bool buffering READ buffering NOTIFY bufferingChanged)
    Q_PROPERTY(bool completed READ completed NOTIFY completedChanged)
    // The engine has shown a picture of the current file; until then the
    // video is black and the overlay has nothing to blur.
    Q_PROPERTY(bool pictureShown READ pictureShown NOTIFY pictureShownChanged)
    // The engine's surface is in the video host and paints all of it (black
    // around the picture), so nothing needs to be drawn under it.
    Q_PROPERTY(bool surfaceOpaque READ surfaceOpaque NOTIFY surfaceOpaqueChanged)
    Q_PROPERTY(double position READ position NOTIFY positionChanged)
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(bool controlsVisible READ controlsVisible NOTIFY controlsVisibleChanged)
    Q_PROPERTY(TrackListModel *audioTracks READ audioTracks CONSTANT)
    Q_PROPERTY(TrackListModel *subtitleTracks READ subtitleTracks CONSTANT)
    Q_PROPERTY(int selectedAudioIndex READ selectedAudioIndex NOTIFY selectionChanged)
    Q_PROPERTY(int selectedSubtitleIndex READ selectedSubtitleIndex NOTIFY selectionChanged)
    // The choices the track dialog marks: as selected, except that the
    // engine's own choice ("auto") shows as the track it took, or as no
    // subtitles when it took none.
    Q_PROPERTY(int markedAudioIndex READ markedAudioIndex NOTIFY selectionChanged)
    Q_PROPERTY(int markedSubtitleIndex READ markedSubtitleIndex NOTIFY selectionChanged)
    Q_PROPERTY(ChapterListModel *chapters READ chapterModel CONSTANT)
    Q_PROPERTY(int currentChapterIndex READ currentChapterIndex NOTIFY currentChapterChanged)
    Q_PROPERTY(int introChapterIndex READ introChapterIndex NOTIFY introChapterChanged)
    Q_PROPERTY(ChannelZapper *zapper READ zapper CONSTANT)
    Q_PROPERTY(QString subtitleText READ subtitleText NOTIFY subtitleTextChanged)
    Q_PROPERTY(QStringList subtitleLines READ subtitleLines NOTIFY subtitleTextChanged)
    Q_PROPERTY(bool episode READ isEpisode NOTIFY requestChanged)
    // Loudness from 0 to 1 (the engine's 0 to 100 %).
    Q_PROPERTY(double volume READ volume WRITE setVolume NOTIFY volumeChanged)

    // Subtitle style (live value of the settings store).
    Q_PROPERTY(double subtitleFontSize READ subtitleFontSize NOTIFY subtitleStyleChanged)
    Q_PROPERTY(QColor subtitleColor READ subtitleColor NOTIFY subtitleStyleChanged)
    Q_PROPERTY(QColor subtitleBackgroundColor READ subtitleBackgroundColor NOTIFY subtitleStyleChanged)
    Q_PROPERTY(int subtitleFontWeight READ subtitleFontWeight NOTIFY subtitleStyleChanged)
    Q_PROPERTY(int subtitleAlignment READ subtitleAlignment NOTIFY subtitleStyleChanged)
    Q_PROPERTY(double subtitlePadding READ subtitlePadding NOTIFY subtitleStyleChanged)
    Q_PROPERTY(double subtitleLetterSpacing READ subtitleLetterSpacing NOTIFY subtitleStyleChanged)
    Q_PROPERTY(double subtitleWordSpacing READ subtitleWordSpacing NOTIFY subtitleStyleChanged)
    Q_PROPERTY(double subtitleLineHeight READ subtitleLineHeight NOTIFY subtitleStyleChanged)

public:
    explicit PlayerController(QObject *parent = nullptr);
    ~PlayerController() override;

    PlaybackRequest request() const { return m_request; }
    void setRequest(const PlaybackRequest &request);
    QQuickItem *videoHost() const { return m_videoHost; }
    void setVideoHost(QQuickItem *host);

    QString currentUrl() const { return m_currentUrl; }
    QString currentTitle() const { return m_currentTitle; }
    QString currentLogo() const { return m_currentLogo; }
    bool loading() const { return m_loading; }
    QString errorText() const { return m_errorText; }
    bool playing() const { return m_playing; }
    bool buffering() const { return m_buffering; }
    bool pictureShown() const { return m_pictureShown; }
    bool surfaceOpaque() const { return m_surfaceOpaque; }
    bool completed() const { return m_completed; }
    double position() const { return m_position; }
    double duration() const { return m_duration; }
    bool controlsVisible() const { return m_controlsVisible; }
    TrackListModel *audioTracks() { return &m_audioTracks; }
    TrackListModel *subtitleTracks() { return &m_subtitleTracks; }
    int selectedAudioIndex() const { return m_selectedAudio; }
    int selectedSubtitleIndex() const { return m_selectedSubtitle; }
    int markedAudioIndex() const { return m_selectedAudio == 0 ? m_audioTracks.engineSelected() : m_selectedAudio; }
    int markedSubtitleIndex() const
    {
        return m_selectedSubtitle == 0 ? m_subtitleTracks.engineSelected() : m_selectedSubtitle;
    }
    ChapterListModel *chapterModel() { return &m_chapters; }
    QList<VideoChapter> chapters() const { return m_chapters.chapters(); }
    int currentChapterIndex() const { return m_currentChapter; }
    int introChapterIndex() const { return m_introChapter; }
    ChannelZapper *zapper() { return &m_zapper; }
    QString subtitleText() const { return m_subtitleText; }
    QStringList subtitleLines() const
    {
        return m_subtitleText.isEmpty() ? QStringList() : m_subtitleText.split(QLatin1Char('\n'));
    }
    bool isEpisode() const { return m_request.showTmdbId > 0; }
    double volume() const { return m_volume; }
    void setVolume(double volume);
    // The presence last published for this screen (none while switched off).
    const std::optional<DiscordActivity> &presence() const { return m_presence.lastActivity(); }

    double subtitleFontSize() const;
    QColor subtitleColor() const;
    QColor subtitleBackgroundColor() const;
    int subtitleFontWeight() const;
    int subtitleAlignment() const;
    double subtitlePadding() const;
    double subtitleLetterSpacing() const;
    double subtitleWordSpacing() const;
    double subtitleLineHeight() const;

    // Opening: called once the screen exists.
    Q_INVOKABLE void start();
    // Leaving: unsubscribes, stops tracking and the engine, restores the presence.
    Q_INVOKABLE void teardown();

    // Input.
    Q_INVOKABLE bool keyPressed(int key, bool autoRepeat);
    Q_INVOKABLE void keyReleased(int key, bool autoRepeat);
    Q_INVOKABLE void pointerMoved();

    // Overlay actions.
    Q_INVOKABLE void playButton();
    Q_INVOKABLE void togglePlayPause();
    Q_INVOKABLE void play();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void skipBy(double seconds);           // no tracker report
    Q_INVOKABLE void seekBarReleased(int seconds);
    Q_INVOKABLE void toggleSubtitles();
    Q_INVOKABLE void selectTracks(int audio, int subtitle);
    Q_INVOKABLE void selectChapter(int index);
    Q_INVOKABLE void skipIntro();
    Q_INVOKABLE void switchChannel(int index);
    Q_INVOKABLE void setSubtitleFontSize(double size);
    Q_INVOKABLE void requestLeave() { Q_EMIT leaveRequested(); }

    // Time texts for QML.
    Q_INVOKABLE static QString formatDuration(double seconds);
    Q_INVOKABLE static QString formatClock(qint64 msSinceEpoch);

    // The chapters of the current stream (the screen starts it 2 s after
    // playback starts).
    QCoro::Task<void> loadChapters();

    static void setPointerHideInterval(int ms);

Q_SIGNALS:
    void requestChanged();
    void videoHostChanged();
    void currentChanged();
    void loadingChanged();
    void errorTextChanged();
    void playingChanged();
    void bufferingChanged();
    void pictureShownChanged();
    void surfaceOpaqueChanged();
    void completedChanged();
    void positionChanged();
    void durationChanged();
    void controlsVisibleChanged();
    void selectionChanged();
    void currentChapterChanged();
    void introChapterChanged();
    void subtitleTextChanged();
    void subtitleStyleChanged();
    void volumeChanged();
    // X, Escape, the back arrow or the close button: the navigator should pop the page.
    void leaveRequested();
    // Playback start finished (the file is open and tracking has started).
    void started();
    // A chapter list arrived (possibly empty).
    void chaptersLoaded();

private:
    QCoro::Task<void> startPlayer();
    QCoro::Task<void> startTracking();
    QCoro::Task<void> arrowSeek(double delta);
    QCoro::Task<void> reportSeek(double position);
    QCoro::Task<void> applyTracks(int audio, int subtitle);
    QCoro::Task<void> doSwitchChannel(int index);
    void subscribeEngine(MpvPlayer *player);
    void attachSurface();
    void detachSurface();
    void setLoading(bool loading);
    void setError(const QString &text);
    void setControlsVisible(bool visible);
    void updateChapterState();
    void updatePresence();
    void onPointerTimer();
    bool refuseAddress(const QString &address);
    MpvPlayer *engine() const;

    PlaybackRequest m_request;

    // State.
    QPointer<QQuickItem> m_videoHost;
    QString m_currentUrl, m_currentTitle, m_currentLogo;
    bool m_loading = true;
    QString m_errorText;
    bool m_playing = false, m_buffering = false, m_completed = false;
    bool m_pictureShown = false;
    bool m_surfaceOpaque = false;
    void setPictureShown(bool shown);
    double m_position = 0, m_duration = 0;
    bool m_controlsVisible = true;
    double m_volume;
    TrackListModel m_audioTracks{false};
    TrackListModel m_subtitleTracks{true};
    int m_selectedAudio = 0;
    int m_selectedSubtitle = -1;
    ChapterListModel m_chapters;
    int m_currentChapter = -1;
    int m_introChapter = -1;
    QString m_subtitleText;
    bool m_cHeld = false;
    bool m_started = false;
    bool m_closed = false;
    bool m_engineReady = false;
    QTimer m_pointerTimer;
    QList<QMetaObject::Connection> m_connections;

    // Collaborators.
    ChannelZapper m_zapper;
    PresencePublisher m_presence;
};
