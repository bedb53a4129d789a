#pragma once

#include "PlayerTracks.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class MpvPlayer;

// The logic of the player screen: opening the stream in the shared engine,
// progress tracking, keys, overlay visibility, live zapping, tracks,
// chapters, intro skip, subtitle style and the Discord presence. The QML
// screen binds to its properties and forwards input to it.
class PlayerController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    // What the opener passes.
    Q_PROPERTY(QString url MEMBER m_url NOTIFY inputsChanged)
    Q_PROPERTY(QString title MEMBER m_title NOTIFY inputsChanged)
    Q_PROPERTY(QString logoUrl MEMBER m_logoUrl NOTIFY inputsChanged)
    Q_PROPERTY(QString showTitle MEMBER m_showTitle NOTIFY inputsChanged)
    Q_PROPERTY(int seasonNumber MEMBER m_seasonNumber NOTIFY inputsChanged)
    Q_PROPERTY(int episodeNumber MEMBER m_episodeNumber NOTIFY inputsChanged)
    Q_PROPERTY(QString episodeTitle MEMBER m_episodeTitle NOTIFY inputsChanged)
    Q_PROPERTY(qint64 movieTmdbId MEMBER m_movieTmdbId NOTIFY inputsChanged)
    Q_PROPERTY(qint64 showTmdbId MEMBER m_showTmdbId NOTIFY inputsChanged)
    Q_PROPERTY(int startPosition MEMBER m_startPosition NOTIFY inputsChanged)
    Q_PROPERTY(QString posterUrl MEMBER m_posterUrl NOTIFY inputsChanged)
    Q_PROPERTY(QString overview MEMBER m_overview NOTIFY inputsChanged)
    Q_PROPERTY(QVariantMap traktIds MEMBER m_traktIds NOTIFY inputsChanged)
    Q_PROPERTY(bool isLive MEMBER m_isLive NOTIFY inputsChanged)
    Q_PROPERTY(QVariantList channels MEMBER m_channels NOTIFY inputsChanged)
    Q_PROPERTY(int channelIndex MEMBER m_channelIndex NOTIFY inputsChanged)
    // Where the video surface is shown.
    Q_PROPERTY(QQuickItem *videoHost READ videoHost WRITE setVideoHost NOTIFY videoHostChanged)

    // Screen state.
    Q_PROPERTY(QString currentUrl READ currentUrl NOTIFY currentChanged)
    Q_PROPERTY(QString currentTitle READ currentTitle NOTIFY currentChanged)
    Q_PROPERTY(QString currentLogo READ currentLogo NOTIFY currentChanged)
    Q_PROPERTY(int currentChannelIndex READ currentChannelIndex NOTIFY currentChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(bool buffering READ buffering NOTIFY bufferingChanged)
    Q_PROPERTY(bool completed READ completed NOTIFY completedChanged)
    Q_PROPERTY(double position READ position NOTIFY positionChanged)
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(bool controlsVisible READ controlsVisible NOTIFY controlsVisibleChanged)
    Q_PROPERTY(QVariantMap currentProgramme READ currentProgramme NOTIFY currentProgrammeChanged)
    Q_PROPERTY(QVariantList audioTracks READ audioTracks NOTIFY tracksChanged)
    Q_PROPERTY(QVariantList subtitleTracks READ subtitleTracks NOTIFY tracksChanged)
    Q_PROPERTY(int selectedAudioIndex READ selectedAudioIndex NOTIFY selectionChanged)
    Q_PROPERTY(int selectedSubtitleIndex READ selectedSubtitleIndex NOTIFY selectionChanged)
    Q_PROPERTY(QVariantList chapters READ chaptersModel NOTIFY chaptersChanged)
    Q_PROPERTY(int introChapterIndex READ introChapterIndex NOTIFY introChapterChanged)
    Q_PROPERTY(QString subtitleText READ subtitleText NOTIFY subtitleTextChanged)
    Q_PROPERTY(QVariantMap presence READ presence NOTIFY presenceChanged)
    Q_PROPERTY(bool episode READ isEpisode NOTIFY inputsChanged)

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

    QQuickItem *videoHost() const { return m_videoHost; }
    void setVideoHost(QQuickItem *host);

    QString currentUrl() const { return m_currentUrl; }
    QString currentTitle() const { return m_currentTitle; }
    QString currentLogo() const { return m_currentLogo; }
    int currentChannelIndex() const { return m_currentChannelIndex; }
    bool loading() const { return m_loading; }
    QString errorText() const { return m_errorText; }
    bool playing() const { return m_playing; }
    bool buffering() const { return m_buffering; }
    bool completed() const { return m_completed; }
    double position() const { return m_position; }
    double duration() const { return m_duration; }
    bool controlsVisible() const { return m_controlsVisible; }
    QVariantMap currentProgramme() const { return m_programme; }
    QVariantList audioTracks() const { return m_audioTracks; }
    QVariantList subtitleTracks() const { return m_subtitleTracks; }
    int selectedAudioIndex() const { return m_selectedAudio; }
    int selectedSubtitleIndex() const { return m_selectedSubtitle; }
    QVariantList chaptersModel() const;
    QList<VideoChapter> chapters() const { return m_chapters; }
    int introChapterIndex() const { return m_introChapter; }
    QString subtitleText() const { return m_subtitleText; }
    QVariantMap presence() const { return m_presence; }
    bool isEpisode() const { return m_showTmdbId > 0; }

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
    // Leaving: unsubscribes, stops tracking and the engine, resets the presence.
    Q_INVOKABLE void teardown();

    // Input.
    Q_INVOKABLE bool keyPressed(int key, bool autoRepeat);
    Q_INVOKABLE void keyReleased(int key, bool autoRepeat);
    Q_INVOKABLE void pointerMoved();

    // Overlay actions.
    Q_INVOKABLE void playButton();
    Q_INVOKABLE void togglePlayPause();
    Q_INVOKABLE void skipBy(double seconds);           // no tracker report
    Q_INVOKABLE void seekBarReleased(int seconds);
    Q_INVOKABLE void toggleSubtitles();
    Q_INVOKABLE void applyTrackSelection(const QVariantMap &selection);
    Q_INVOKABLE void selectChapter(int index);
    Q_INVOKABLE void skipIntro();
    Q_INVOKABLE void switchChannel(int index);
    Q_INVOKABLE void setSubtitleFontSize(double size);
    Q_INVOKABLE void requestLeave() { Q_EMIT leaveRequested(); }

    // Time texts for QML.
    Q_INVOKABLE static QString formatDuration(double seconds);
    Q_INVOKABLE static QString formatClock(qint64 msSinceEpoch);

    // Chapter loading through ffprobe (the screen starts it 2 s after
    // playback starts).
    QCoro::Task<void> loadChapters();
    QCoro::Task<void> loadCurrentProgramme();
    void setChaptersForTesting(const QList<VideoChapter> &chapters);

    static void setPointerHideInterval(int ms);

Q_SIGNALS:
    void inputsChanged();
    void videoHostChanged();
    void currentChanged();
    void loadingChanged();
    void errorTextChanged();
    void playingChanged();
    void bufferingChanged();
    void completedChanged();
    void positionChanged();
    void durationChanged();
    void controlsVisibleChanged();
    void currentProgrammeChanged();
    void tracksChanged();
    void selectionChanged();
    void chaptersChanged();
    void introChapterChanged();
    void subtitleTextChanged();
    void presenceChanged();
    void subtitleStyleChanged();
    // X, Escape, the back arrow or the close button: the navigator should pop the page.
    void leaveRequested();
    // Playback start finished (the file is open and tracking has started).
    void started();

private:
    QCoro::Task<void> startPlayer();
    QCoro::Task<void> startTracking();
    QCoro::Task<void> arrowSeek(double delta);
    QCoro::Task<void> reportSeek(double position);
    QCoro::Task<void> doApplyTrackSelection(QVariantMap selection);
    QCoro::Task<void> doSwitchChannel(int index);
    void subscribeEngine(MpvPlayer *player);
    void attachSurface();
    void detachSurface();
    void setLoading(bool loading);
    void setError(const QString &text);
    void setControlsVisible(bool visible);
    void updateIntro();
    void updatePresence();
    void onPointerTimer();
    void setTracks(const QVariantList &audio, const QVariantList &subs);
    QVariantMap channelAt(int index) const;
    MpvPlayer *engine() const;

    // Inputs.
    QString m_url, m_title, m_logoUrl, m_showTitle, m_episodeTitle, m_posterUrl, m_overview;
    int m_seasonNumber = -1;
    int m_episodeNumber = -1;
    qint64 m_movieTmdbId = 0;
    qint64 m_showTmdbId = 0;
    int m_startPosition = 0;
    QVariantMap m_traktIds;
    bool m_isLive = false;
    QVariantList m_channels;
    int m_channelIndex = 0;

    // State.
    QPointer<QQuickItem> m_videoHost;
    QString m_currentUrl, m_currentTitle, m_currentLogo;
    int m_currentChannelIndex = 0;
    bool m_loading = true;
    QString m_errorText;
    bool m_playing = false, m_buffering = false, m_completed = false;
    double m_position = 0, m_duration = 0;
    bool m_controlsVisible = true;
    QVariantMap m_programme;
    QVariantList m_audioTracks, m_subtitleTracks;
    int m_selectedAudio = 0;
    int m_selectedSubtitle = -1;
    QList<VideoChapter> m_chapters;
    int m_introChapter = -1;
    QString m_subtitleText;
    QVariantMap m_presence;
    bool m_cHeld = false;
    bool m_started = false;
    bool m_closed = false;
    bool m_engineReady = false;
    QTimer m_pointerTimer;
    QList<QMetaObject::Connection> m_connections;
};
