// The film and series pages, the stream selection and custom filter
// dialogs and the play road, in the real window against the sandbox with
// real playback of its clips; screenshots of every page and dialog in the
// wide and the compact layout.
#include "PlayerController.h"
#include "PlayerManager.h"
#include "PlayerProgressTracker.h"
#include "SettingsService.h"
#include "StreamSearchService.h"
#include "TestMedia.h"
#include "UiTestSupport.h"
#include "WatchedService.h"

#include <QTemporaryDir>
#include <functional>

using namespace uitest;
using namespace std::chrono_literals;

class MediaScreensTest : public QObject
{
    Q_OBJECT
    Window w;
    QTemporaryDir m_profile;

    // Items of the page on top (pages below stay in the tree).
    QQuickItem *find(const QString &name) const { return w.top() ? findIn(w.top(), name) : nullptr; }
    void key(Qt::Key k) const { w.key(k); }
    void shot(const QString &name) const { w.shot(name); }
    QObject *details() const { return w.top()->property("details").value<QObject *>(); }
    QString message() const { return w.find("messageText")->property("text").toString(); }
    bool shown(const QString &name) const
    {
        QQuickItem *item = find(name);
        return item && item->isVisible();
    }

    // Every item of that name, in tree order (the innermost dialog last).
    static void collect(QQuickItem *root, const QString &name, QList<QQuickItem *> &out)
    {
        if (root->objectName() == name)
            out.append(root);
        for (QQuickItem *c : root->childItems())
            collect(c, name, out);
    }
    QList<QQuickItem *> all(const QString &name) const
    {
        QList<QQuickItem *> out;
        collect(w.window->contentItem(), name, out);
        return out;
    }
    // The entry of the episode menu that is open (each card has its menu).
    QQuickItem *openMenuEntry() const
    {
        for (QQuickItem *e : all("episodeMenuEntry"))
            if (e->isVisible())
                return e;
        return nullptr;
    }
    QQuickItem *innermostDialog() const
    {
        const auto dialogs = all("streamSelectDialog");
        return dialogs.isEmpty() ? nullptr : dialogs.last();
    }

    void type(const char *text) const
    {
        for (const char *c = text; *c; ++c)
            QTest::keyClick(w.window, *c);
    }

    void resize(int width, int height = 800)
    {
        w.window->setVisibility(QWindow::Windowed);
        w.window->resize(width, height);
        QTRY_COMPARE(w.window->width(), width);
        QTest::qWait(100);
    }

    void openPage(const QString &route, int id)
    {
        QVERIFY(openRoute(w.navigator(), route, {{"tmdbId", id}}));
        QVERIFY(w.top() && details());
        QTRY_VERIFY_WITH_TIMEOUT(details()->property("loaded").toBool(), 10000);
    }

    // Focus on the named control by arrow keys from the back button.
    void focusPlayByKeys()
    {
        find("backButton")->forceActiveFocus();
        key(Qt::Key_Down);
        QTRY_COMPARE(w.focusedName(), QStringLiteral("playButton"));
    }

    // Waits for the stream list and moves the focus down to a row whose
    // file name holds `part` (the first row when empty).
    void focusStream(const QString &part = {})
    {
        QTRY_VERIFY_WITH_TIMEOUT(innermostDialog() && innermostDialog()->property("shown").toBool(), 20000);
        QTRY_VERIFY(w.focused() != nullptr);
        for (int i = 0; i < 80; ++i) {
            if (w.focusedName().startsWith("streamRow_")
                && (part.isEmpty() || w.focused()->property("name").toString().contains(part)))
                return;
            key(Qt::Key_Down);
        }
        QFAIL(qPrintable("no stream row with " + part));
    }

    // The player on top once it plays (null when it never came).
    PlayerController *waitForPlayer()
    {
        if (!QTest::qWaitFor([&] { return w.topName() == QStringLiteral("playerScreen"); }, 20000))
            return nullptr;
        auto *ctl = w.top()->property("controller").value<PlayerController *>();
        if (!QTest::qWaitFor([&] { return ctl->position() > 0.2; }, 20000))
            qWarning("the player did not start playing");
        return ctl;
    }

    // Seeks to about 20 s by keys, waits for a save there, and leaves.
    void watchAndLeave(PlayerController *ctl, const std::function<std::optional<qint64>()> &saved)
    {
        QTRY_VERIFY_WITH_TIMEOUT(ctl->position() >= 0.5, 10000);
        key(Qt::Key_Right);
        key(Qt::Key_Right);
        QTRY_VERIFY_WITH_TIMEOUT(ctl->position() >= 15.0, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(saved().value_or(0) >= 15, 10000);
        shot("player-playing");
        key(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(w.topName() != QStringLiteral("playerScreen"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!PlayerProgressTracker::instance().isTracking(), 10000);
    }

    std::optional<qint64> filmPosition(int id) const
    {
        const auto item = QCoro::waitFor(WatchedService::instance().getMovieWatchedItem(id));
        return item ? item->watchedDuration : std::nullopt;
    }
    std::optional<qint64> episodePosition(int show, int season, int episode) const
    {
        const auto item = QCoro::waitFor(WatchedService::instance().getEpisodeWatchedItem(show, season, episode));
        return item ? item->watchedDuration : std::nullopt;
    }

    void useProvider(StorageProvider provider)
    {
        QVERIFY(QCoro::waitFor(SettingsService::instance().setActiveProvider(provider)));
    }

private Q_SLOTS:
    void initTestCase()
    {
        TestMedia::useSilentAudio();
        QVERIFY(prepareSandboxServices());
        QVERIFY(QCoro::waitFor(SettingsService::instance().setWebshareCredentials("tester", "heslo123")));
        // Widths below are logical widths: no automatic interface scale.
        QVERIFY(QCoro::waitFor(SettingsService::instance().setAutoUiScale(false)));
        QCoro::waitFor(WatchedService::instance().switchProfile(m_profile.path()));
        PlayerProgressTracker::instance().setIntervals(150ms, 1000ms);
    }

    void init()
    {
        writeProfiles(1);
        w.load("profiles");
        useProvider(StorageProvider::Webshare);
    }

    void cleanup() { closeAndClearFaults(w); }

    void cleanupTestCase() { PlayerManager::instance().shutdown(); }

    // The film page in both layouts: logo, colours from the poster, the
    // focus links, the watched mark following the watched service, and the
    // trailer message.
    void filmPage()
    {
        resize(1280);
        openPage("/movie", 12103);
        QObject *d = details();
        QCOMPARE(d->property("title").toString(), QStringLiteral("Pelíšky"));
        QTRY_VERIFY(!d->property("logoPending").toBool());
        QVERIFY(d->property("logoIsSvg").toBool());
        QObject *colors = w.top()->property("colors").value<QObject *>();
        QTRY_VERIFY_WITH_TIMEOUT(colors->property("valid").toBool(), 10000);
        QVERIFY(colors->property("primary").value<QColor>() != QColor());
        QTRY_VERIFY(shown("recommendations"));

        focusPlayByKeys();
        key(Qt::Key_Up);
        QCOMPARE(w.focusedName(), QStringLiteral("backButton"));
        shot("film-wide");

        // The mark: "Označit" -> "Zhlédnuto" -> "Označit", each at once.
        QQuickItem *toggle = find("watchedToggle");
        QVERIFY(toggle->isVisible());
        QCOMPARE(toggle->property("text").toString(), QStringLiteral("Označit"));
        toggle->forceActiveFocus();
        key(Qt::Key_Return);
        QTRY_COMPARE(toggle->property("text").toString(), QStringLiteral("Zhlédnuto"));
        QCOMPARE(QCoro::waitFor(WatchedService::instance().getMovieWatchedItem(12103))->status, WatchedStatus::Watched);
        key(Qt::Key_Return);
        QTRY_COMPARE(toggle->property("text").toString(), QStringLiteral("Označit"));
        QVERIFY(!QCoro::waitFor(WatchedService::instance().getMovieWatchedItem(12103)));

        // A record written elsewhere shows too.
        const WatchedItem item = QCoro::waitFor(WatchedService::instance().createOrUpdateMovieItem("Pelíšky", 12103, std::nullopt, 1.0));
        QCoro::waitFor(WatchedService::instance().markAsWatched(item.id));
        QTRY_COMPARE(toggle->property("text").toString(), QStringLiteral("Zhlédnuto"));
        QCoro::waitFor(WatchedService::instance().removeWatchedItem(item.id));

        // Compact: no logo, no watched mark; Down from back reaches the round play.
        resize(800);
        QTRY_VERIFY(find("watchedToggle") == nullptr || !find("watchedToggle")->isVisible());
        QVERIFY(shown("titleText"));
        focusPlayByKeys();
        shot("film-compact");

        // Without a YouTube trailer the page says so. Its cast member
        // without a photo shows the initials in the circle.
        openPage("/movie", 980011);
        const auto initialsShown = [&] {
            QList<QQuickItem *> initials;
            collect(w.top(), "castInitials", initials);
            return std::any_of(initials.begin(), initials.end(), [](QQuickItem *i) {
                return i->isVisible() && i->property("text").toString() == QStringLiteral("PK");
            });
        };
        QTRY_VERIFY(initialsShown());
        find("trailerButton")->forceActiveFocus();
        key(Qt::Key_Return);
        QTRY_COMPARE(message(), QStringLiteral("Trailer není dostupný"));
    }

    // A film without poster and backdrop never extracts colours; nothing
    // on the file hosts gives "Nenalezeno" and no player.
    void filmWithoutImagesOrFiles()
    {
        resize(1280);
        openPage("/movie", 980011);
        QObject *colors = w.top()->property("colors").value<QObject *>();
        QCOMPARE(details()->property("artworkUrl").toString(), QString());
        focusPlayByKeys();
        key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(shown("playAlertDialog"), 20000);
        QCOMPARE(find("playAlertDialog")->property("title").toString(), QStringLiteral("Nenalezeno"));
        QCOMPARE(find("playAlertDialog")->property("text").toString(),
                 QStringLiteral("Pro tento film nebyly nalezeny žádné streamy."));
        QVERIFY(!colors->property("extracting").toBool() && !colors->property("valid").toBool());
        shot("film-not-found");
        key(Qt::Key_Return);
        QTRY_VERIFY(!shown("playAlertDialog"));
        QCOMPARE(w.topName(), QStringLiteral("movieDetailScreen"));
        QVERIFY(!colors->property("valid").toBool());
    }

    // The stream selection: panel widths, badges, the custom filter and the
    // banned words as nested levels with the "Aktivní filtry" chip, and a
    // cancel that opens nothing.
    void streamSelection()
    {
        resize(1300);
        openPage("/movie", 12103);
        const int depth = w.depth();
        focusPlayByKeys();
        key(Qt::Key_Return);
        // The best file has the focus when the panel opens: OK plays it.
        QTRY_VERIFY_WITH_TIMEOUT(innermostDialog() && innermostDialog()->property("shown").toBool(), 20000);
        QTRY_COMPARE(w.focusedName(), QStringLiteral("streamRow_0"));
        QQuickItem *panel = find("streamPanel");
        QCOMPARE(panel->width(), 520.0);
        shot("stream-dialog-1300");
        resize(1000);
        QTRY_COMPARE(panel->width(), 420.0);
        shot("stream-dialog-1000");
        resize(700);
        QTRY_COMPARE(panel->width(), 700.0);
        QCOMPARE(panel->y() + panel->height(), innermostDialog()->height());
        shot("stream-dialog-700");
        resize(1300);

        // Badges of the best file: resolution, languages, quality, tags, MKV, size.
        QQuickItem *row = find("streamRow_0");
        QCOMPARE(findIn(row, "resolutionBadge")->property("text").toString(), QStringLiteral("2160p"));
        QVERIFY(findIn(row, "mkvBadge")->isVisible());
        QVERIFY(findIn(row, "sizeBadge")->property("text").toString().endsWith(" GB"));

        // Custom filter by keys: 1080p, CZ, a minimum of 700 MB.
        find("customFilterButton")->forceActiveFocus();
        key(Qt::Key_Return);
        QTRY_VERIFY(shown("customFilterDialog"));
        // On a short window the form scrolls: the HDR choices come into
        // view as the focus reaches them by keys.
        resize(700, 520);
        find("resolutionChip_any")->forceActiveFocus();
        for (int i = 0; i < 12 && w.focusedName() != QStringLiteral("hdrOption_sdrOnly"); ++i)
            key(Qt::Key_Down);
        QCOMPARE(w.focusedName(), QStringLiteral("hdrOption_sdrOnly"));
        QQuickItem *sdrOnly = find("hdrOption_sdrOnly");
        QQuickItem *form = sdrOnly->parentItem();
        while (form && !form->inherits("QQuickFlickable"))
            form = form->parentItem();
        QVERIFY(form);
        const auto inView = [&] {
            const QRectF view = form->mapRectToScene(form->boundingRect());
            const QRectF option = sdrOnly->mapRectToScene(sdrOnly->boundingRect());
            return option.top() >= view.top() && option.bottom() <= view.bottom();
        };
        QTRY_VERIFY2(inView(), qPrintable(QStringLiteral("%1 not within %2").arg(
            QString::number(sdrOnly->mapRectToScene(sdrOnly->boundingRect()).bottom()),
            QString::number(form->mapRectToScene(form->boundingRect()).bottom()))));
        shot("custom-filter-compact");
        resize(1300);
        find("resolutionChip_1080p")->forceActiveFocus();
        key(Qt::Key_Return);
        find("languageChip_CZ")->forceActiveFocus();
        key(Qt::Key_Return);
        find("minSizeField")->forceActiveFocus();
        type(" 700 ");
        shot("custom-filter-dialog");
        find("customFilterApply")->forceActiveFocus();
        key(Qt::Key_Return);
        QTRY_COMPARE(all("streamSelectDialog").size(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(innermostDialog()->property("shown").toBool(), 10000);
        QVERIFY(findIn(innermostDialog(), "activeFiltersChip")->isVisible());
        QVERIFY(!findIn(innermostDialog(), "customFilterButton")->isVisible());
        shot("stream-dialog-filtered");
        key(Qt::Key_Escape);
        QTRY_COMPARE(all("streamSelectDialog").size(), 1);
        QTRY_VERIFY(innermostDialog()->hasActiveFocus());

        // Banned words "CAM, ts": a fresh search without any of them.
        find("bannedWordsButton")->forceActiveFocus();
        key(Qt::Key_Return);
        QTRY_VERIFY(shown("bannedWordsDialog"));
        type("CAM, ts");
        shot("banned-words-dialog");
        key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(all("streamSelectDialog").size(), 2, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(innermostDialog()->property("shown").toBool(), 20000);
        QList<QQuickItem *> rows;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *i) {
            if (i->objectName().startsWith("streamRow_"))
                rows.append(i);
            for (QQuickItem *c : i->childItems())
                walk(c);
        };
        walk(innermostDialog());
        int checked = 0;
        for (QQuickItem *r : rows) {
            const QString name = r->property("name").toString().toLower();
            QVERIFY2(!name.contains("cam") && !name.contains("ts"), qPrintable(name));
            ++checked;
        }
        QVERIFY(checked > 0);
        QVERIFY(findIn(innermostDialog(), "activeFiltersChip")->isVisible());

        // Closing both levels gives nothing: the page stays, nothing opens.
        key(Qt::Key_Escape);
        QTRY_COMPARE(all("streamSelectDialog").size(), 1);
        QTRY_VERIFY(innermostDialog()->hasActiveFocus());
        key(Qt::Key_Escape);
        QTRY_COMPARE(all("streamSelectDialog").size(), 0);
        QTest::qWait(300);
        QCOMPARE(w.topName(), QStringLiteral("movieDetailScreen"));
        QCOMPARE(w.depth(), depth);
    }

    // By keys only: a poster opens the film, a sandbox file plays, leaving
    // after a save returns to the film page; playing again offers the saved
    // time and "Pokračovat" seeks there.
    void filmPlaysAndResumes()
    {
        resize(1280);
        openPage("/movie", 11230);
        // Kolja recommends Pelíšky among others: open it from the row.
        QTRY_VERIFY(shown("recommendations"));
        QQuickItem *card = find("posterCard_0");
        card->forceActiveFocus();
        key(Qt::Key_Return);
        QTRY_COMPARE(w.topName(), QStringLiteral("movieDetailScreen"));
        QTRY_VERIFY_WITH_TIMEOUT(details()->property("loaded").toBool(), 10000);
        const int id = details()->property("tmdbId").toInt();
        QTRY_VERIFY(!w.busy());

        focusPlayByKeys();
        key(Qt::Key_Return);
        focusStream();
        key(Qt::Key_Return);
        PlayerController *ctl = waitForPlayer();
        QVERIFY(ctl);
        watchAndLeave(ctl, [&] { return filmPosition(id); });
        QCOMPARE(w.topName(), QStringLiteral("movieDetailScreen"));
        const qint64 saved = *filmPosition(id);

        focusPlayByKeys();
        key(Qt::Key_Return);
        focusStream();
        key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(shown("resumeDialog"), 20000);
        QCOMPARE(find("resumeQuestion")->property("text").toString(),
                 QStringLiteral("Chcete pokračovat od času 00:%1?").arg(saved, 2, 10, QLatin1Char('0')));
        shot("resume-dialog");
        // The dialog's last action, "Pokračovat", has the focus first.
        QTRY_COMPARE(w.focusedName(), QStringLiteral("resumeContinue"));
        key(Qt::Key_Left);
        QCOMPARE(w.focusedName(), QStringLiteral("resumeFromStart"));
        key(Qt::Key_Right);
        key(Qt::Key_Return);
        ctl = waitForPlayer();
        QVERIFY(ctl);
        QCOMPARE(w.top()->property("request").value<PlaybackRequest>().startPosition, int(saved));
        QTRY_VERIFY_WITH_TIMEOUT(ctl->position() >= saved - 1, 10000);
        key(Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(w.topName(), QStringLiteral("movieDetailScreen"), 10000);
    }

    // Webshare refusing a link gives "Chyba"; Prehrajto's page without a
    // player goes to the player unchanged for a film.
    void resolutionFailures()
    {
        resize(1280);
        StreamSearchService::clearMovieCache("Kolja", "1996");
        openPage("/movie", 11230);
        focusPlayByKeys();
        key(Qt::Key_Return);
        focusStream("DVDRip");
        key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(shown("playAlertDialog"), 20000);
        QCOMPARE(find("playAlertDialog")->property("title").toString(), QStringLiteral("Chyba"));
        QCOMPARE(find("playAlertDialog")->property("text").toString(),
                 QStringLiteral("Nepodařilo se získat přímý streamovací odkaz z Webshare."));
        shot("webshare-failure");
        key(Qt::Key_Return);
        QTRY_VERIFY(!shown("playAlertDialog"));
        QCOMPARE(w.topName(), QStringLiteral("movieDetailScreen"));

        useProvider(StorageProvider::Prehrajto);
        StreamSearchService::clearMovieCache("Kolja", "1996");
        focusPlayByKeys();
        key(Qt::Key_Return);
        focusStream("DVDRip");
        const QString page = qEnvironmentVariable("LUMOVKA_SANDBOX_BASE") + "/prehrajto/";
        key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(w.topName(), QStringLiteral("playerScreen"), 20000);
        QVERIFY(w.top()->property("request").value<PlaybackRequest>().url.startsWith(page));
        key(Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(w.topName(), QStringLiteral("movieDetailScreen"), 10000);
        StreamSearchService::clearMovieCache("Kolja", "1996");
    }

    // The series page: season 1 chosen by itself and no chip for the
    // specials, the panel, the focus links, marks by the menu (context-menu
    // key and a long Enter), the progress badges and the grid's gap.
    void seriesPage()
    {
        QCoro::waitFor(WatchedService::instance().init());
        auto progress = [](int episode, double fraction) {
            const WatchedItem item = QCoro::waitFor(WatchedService::instance().createOrUpdateEpisodeItem(
                episode, 5000 + episode, 1, "Sherlock", 19885, "E"));
            QCoro::waitFor(WatchedService::instance().updateProgress(item.id, 60, fraction));
        };
        progress(2, 0.04);
        progress(3, 0.125);

        resize(1280);
        openPage("/series", 19885);
        QObject *d = details();
        QTRY_COMPARE(d->property("selectedSeason").toInt(), 1);
        QVERIFY(find("seasonChip_0") == nullptr);
        QVERIFY(find("seasonChip_1") != nullptr);
        QVERIFY(!shown("episodesPanel"));
        shot("series-wide");

        focusPlayByKeys();
        key(Qt::Key_Up);
        QCOMPARE(w.focusedName(), QStringLiteral("backButton"));
        key(Qt::Key_Down);
        key(Qt::Key_Return);
        QTRY_VERIFY(shown("episodesPanel"));
        if (!QTest::qWaitFor([&] { return shown("episodeCard_2"); }, 10000))
            shot("series-panel-failed");
        QVERIFY(shown("episodeCard_2"));
        QVERIFY(!findIn(find("episodeCard_1"), "progressBadge")->isVisible()
                || findIn(find("episodeCard_1"), "progressBadge")->property("text").toString().isEmpty());
        QTRY_COMPARE(findIn(find("episodeCard_2"), "progressBadge")->property("text").toString(), QStringLiteral("13%"));

        find("seasonChip_1")->forceActiveFocus();
        key(Qt::Key_Down);
        QCOMPARE(w.focusedName(), QStringLiteral("episodeCard_0"));
        shot("series-panel-wide");

        // Context-menu key: mark; long Enter: unmark.
        // The menu lives in the window's overlay, above every page.
        key(Qt::Key_Menu);
        if (!QTest::qWaitFor([&] { return openMenuEntry() != nullptr; }, 3000))
            shot("episode-menu-failed");
        QVERIFY(openMenuEntry() != nullptr);
        QQuickItem *entry = openMenuEntry();
        QCOMPARE(entry->property("text").toString(), QStringLiteral("Označit jako shlédnuté"));
        shot("episode-menu");
        key(Qt::Key_Return);
        QTRY_VERIFY(findIn(find("episodeCard_0"), "watchedMark")->isVisible());
        QTRY_COMPARE(message(), QStringLiteral("Epizoda S1·E1 označena jako shlédnutá."));
        find("episodeCard_0")->forceActiveFocus();
        // Held until the menu shows (a loaded machine may fire the hold
        // timer late), then let go.
        QTest::keyPress(w.window, Qt::Key_Return);
        QTRY_VERIFY(openMenuEntry() != nullptr);
        QTest::keyRelease(w.window, Qt::Key_Return);
        entry = openMenuEntry();
        QCOMPARE(entry->property("text").toString(), QStringLiteral("Odznačit"));
        key(Qt::Key_Return);
        QTRY_VERIFY(!findIn(find("episodeCard_0"), "watchedMark")->isVisible());
        QTRY_COMPARE(message(), QStringLiteral("Epizoda S1·E1 odznačena."));
        QCOMPARE(w.topName(), QStringLiteral("seriesDetailScreen"));

        // The overview opens after the pointer rests on the card's bottom
        // and closes when the pointer leaves the card. The focus that came
        // back to the first card scrolls the grid for a moment: the pointer
        // goes there once the card stands still.
        // The marks refreshed from the history after the unmark may build the
        // cards anew: the card is looked up again for each try.
        QPointer<QQuickItem> card;
        QPointer<QQuickItem> overview;
        QRectF last;
        const auto standsStill = [&] {
            card = find("episodeCard_1");
            if (!card)
                return false;
            const QRectF now = card->mapRectToScene(card->boundingRect());
            const bool still = now == last;
            last = now;
            return still;
        };
        bool opened = false;
        for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
            QTRY_VERIFY(standsStill());
            overview = findIn(card, "overviewOverlay");
            const QPointF bottom = card->mapToScene(QPointF(card->width() / 2, card->height() - 10));
            QTest::mouseMove(w.window, bottom.toPoint() - QPoint(0, 4));
            QTest::mouseMove(w.window, bottom.toPoint());
            opened = QTest::qWaitFor([&] { return overview && overview->isVisible(); }, 3000);
            if (!opened) {
                QTest::mouseMove(w.window, QPoint(2, 2));
                last = QRectF();
            }
        }
        if (!opened)
            shot("episode-overview-failed");
        QVERIFY(opened);
        shot("episode-overview");
        const QPointF outside = card->mapToScene(QPointF(card->width() / 2, -40));
        QTest::mouseMove(w.window, outside.toPoint());
        QTRY_VERIFY(!overview->isVisible());

        // 1400 units of grid: gap 20; 1401: gap 32.
        resize(1496);
        QTRY_COMPARE(find("episodeGrid")->property("columnSpacing").toReal(), 20.0);
        resize(1497);
        QTRY_COMPARE(find("episodeGrid")->property("columnSpacing").toReal(), 32.0);

        resize(760);
        QTRY_VERIFY(shown("titleText"));
        shot("series-compact");
        find("backButton")->forceActiveFocus();
        key(Qt::Key_Down);
        QCOMPARE(w.focusedName(), QStringLiteral("backButton"));
    }

    // By keys only: an episode plays, the card shows the new progress on
    // return, and playing again resumes; Prehrajto's withdrawn episode says
    // so and opens nothing.
    void episodePlaysAndResumes()
    {
        if (const auto old = QCoro::waitFor(WatchedService::instance().getEpisodeWatchedItem(19885, 1, 1)))
            QCoro::waitFor(WatchedService::instance().removeWatchedItem(old->id));
        resize(1280);
        openPage("/series", 19885);
        focusPlayByKeys();
        key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(shown("episodeCard_0"), 10000);
        find("seasonChip_1")->forceActiveFocus();
        key(Qt::Key_Down);
        QCOMPARE(w.focusedName(), QStringLiteral("episodeCard_0"));
        key(Qt::Key_Return);
        focusStream();
        key(Qt::Key_Return);
        PlayerController *ctl = waitForPlayer();
        QVERIFY(ctl);
        QCOMPARE(w.top()->property("request").value<PlaybackRequest>().episodeTitle, QStringLiteral("Studie v růžové"));
        watchAndLeave(ctl, [&] { return episodePosition(19885, 1, 1); });
        QCOMPARE(w.topName(), QStringLiteral("seriesDetailScreen"));
        QTRY_VERIFY(!findIn(find("episodeCard_0"), "progressBadge")->property("text").toString().isEmpty());
        shot("series-after-player");
        const qint64 saved = *episodePosition(19885, 1, 1);

        find("episodeCard_0")->forceActiveFocus();
        key(Qt::Key_Return);
        focusStream();
        key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(shown("resumeDialog"), 20000);
        QTRY_COMPARE(w.focusedName(), QStringLiteral("resumeContinue"));
        key(Qt::Key_Return);
        ctl = waitForPlayer();
        QVERIFY(ctl);
        QTRY_VERIFY_WITH_TIMEOUT(ctl->position() >= saved - 1, 10000);
        key(Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(w.topName(), QStringLiteral("seriesDetailScreen"), 10000);

        useProvider(StorageProvider::Prehrajto);
        StreamSearchService::clearEpisodeCache("Sherlock", 1, 2);
        find("episodeCard_1")->forceActiveFocus();
        key(Qt::Key_Return);
        focusStream("1x2");
        key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(message(), QStringLiteral("Nepodařilo se získat stream z Přehraj.to."), 20000);
        QCOMPARE(w.topName(), QStringLiteral("seriesDetailScreen"));
        StreamSearchService::clearEpisodeCache("Sherlock", 1, 2);
    }

    // "/play" runs over its opener: cancelling closes it and opens nothing;
    // a choice replaces it with the player, and leaving the player returns
    // to the opener.
    void playRoute()
    {
        resize(1280);
        openPage("/movie", 12103);
        const int depth = w.depth();
        QVERIFY(Navigation::instance().open("/play", {{"kind", "episode"}, {"tmdbId", 19885}, {"season", 1}, {"episode", 3}}));
        QTRY_COMPARE(w.topmostName(), QStringLiteral("playScreen"));
        QCOMPARE(w.topName(), QStringLiteral("movieDetailScreen"));
        focusStream();
        shot("play-route");
        key(Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(w.topmostName(), QStringLiteral("movieDetailScreen"), 5000);
        QCOMPARE(w.depth(), depth);

        QVERIFY(Navigation::instance().open("/play", {{"kind", "movie"}, {"tmdbId", 12103}}));
        focusStream();
        key(Qt::Key_Return);
        QVERIFY(waitForPlayer());
        QCOMPARE(w.depth(), depth + 1);
        key(Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(w.topName(), QStringLiteral("movieDetailScreen"), 10000);
        QCOMPARE(w.depth(), depth);
    }

    // Every dialog of the play road gives the keys back when it closes: a
    // nested dialog to the button in the stream panel that opened it, the
    // panel, "Chyba" and the resume question (whose opener is long gone by
    // then) to "Přehrát", also after the player has come and gone; Escape
    // then leaves the page.
    void dialogsGiveTheKeysBack_data()
    {
        QTest::addColumn<int>("film");
        QTest::addColumn<QString>("file");   // the stream chosen; empty: none
        QTest::addColumn<QString>("opener"); // a button of the stream panel
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("answer"); // the action taken; empty: Escape
        QTest::newRow("stream panel") << 12103 << "" << "" << "streamSelectDialog" << "";
        QTest::newRow("custom filter") << 12103 << "" << "customFilterButton" << "customFilterDialog" << "";
        QTest::newRow("banned words") << 12103 << "" << "bannedWordsButton" << "bannedWordsDialog" << "";
        QTest::newRow("Chyba") << 11230 << "DVDRip" << "" << "playAlertDialog" << "alertOk";
        QTest::newRow("resume, Pokračovat") << 12103 << "2160p" << "" << "resumeDialog" << "resumeContinue";
        QTest::newRow("resume, Od začátku") << 12103 << "2160p" << "" << "resumeDialog" << "resumeFromStart";
        QTest::newRow("resume, Escape") << 12103 << "2160p" << "" << "resumeDialog" << "";
    }
    void dialogsGiveTheKeysBack()
    {
        QFETCH(int, film);
        QFETCH(QString, file);
        QFETCH(QString, opener);
        QFETCH(QString, dialog);
        QFETCH(QString, answer);
        const bool resume = dialog == QStringLiteral("resumeDialog");
        if (resume) {
            const WatchedItem item = QCoro::waitFor(WatchedService::instance().createOrUpdateMovieItem("Pelíšky", film));
            QCoro::waitFor(WatchedService::instance().updateProgress(item.id, 20, 0.2));
        }
        resize(1280);
        StreamSearchService::clearMovieCache("Kolja", "1996");
        openPage("/movie", film);
        const int depth = w.depth();
        focusPlayByKeys();
        key(Qt::Key_Return);
        focusStream(file);

        if (!opener.isEmpty()) {
            find(opener)->forceActiveFocus();
            key(Qt::Key_Return);
            QTRY_VERIFY(shown(dialog));
            key(Qt::Key_Escape);
            QTRY_VERIFY(!shown(dialog));
            QTRY_COMPARE(w.focusedName(), opener);
            key(Qt::Key_Escape); // the panel
        } else if (!file.isEmpty()) {
            key(Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(shown(dialog), 20000);
            if (answer.isEmpty()) {
                key(Qt::Key_Escape);
            } else {
                find(answer)->forceActiveFocus();
                key(Qt::Key_Return);
            }
            QTRY_VERIFY(!shown(dialog));
        } else {
            key(Qt::Key_Escape);
        }
        if (resume) {
            QVERIFY(waitForPlayer());
            key(Qt::Key_Escape);
            QTRY_COMPARE_WITH_TIMEOUT(w.topName(), QStringLiteral("movieDetailScreen"), 10000);
            if (const auto item = QCoro::waitFor(WatchedService::instance().getMovieWatchedItem(film)))
                QCoro::waitFor(WatchedService::instance().removeWatchedItem(item->id));
        }
        QTRY_COMPARE(all("streamSelectDialog").size(), 0);
        QTRY_COMPARE(w.focusedName(), QStringLiteral("playButton"));
        key(Qt::Key_Escape);
        QTRY_COMPARE(w.depth(), depth - 1);
        StreamSearchService::clearMovieCache("Kolja", "1996");
    }
};

QTEST_MAIN(MediaScreensTest)
#include "MediaScreensTest.moc"
