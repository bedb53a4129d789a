// The live TV tab in a real window (Xvfb) against the sandbox's live
// channels: categories and their icons, filtering, playing a channel of a
// category with the whole list, the empty state, cards that move on when
// their programme ends, and the programme guide (window, cells, keys,
// placeholder rows). Screenshots go to <build>/test-artifacts/ui.
#include "ChannelZapper.h"
#include "GuideModel.h"
#include "LiveTvScreenController.h"
#include "LiveTvService.h"
#include "PlayerController.h"
#include "ProfileService.h"
#include "UiTestSupport.h"

#include <QAbstractItemModel>
#include <QTemporaryDir>

namespace {

struct TestChannel
{
    const char *name;
    const char *group; // nullptr: none
    const char *epgId;
};

// Eight channels; "Sport 3" is the third of the Sport category and the
// channel after it in the whole list is outside that category.
const TestChannel kChannels[] = {
    {"Zprávy 1", "Zprávy", "z1"},   {"Sport 1", "Sport", "s1"},  {"Bez skupiny", nullptr, "nogroup"},
    {"Dětské 1", "Dětské", "d1"},   {"Pro děti 1", "Pro děti", "p1"}, {"Sport 2", "Sport", "s2"},
    {"Sport 3", "Sport", "s3"},     {"Zprávy 2", "Zprávy", "z2"},
};
constexpr int kChannelCount = int(sizeof kChannels / sizeof kChannels[0]);

QString xmltv(const QDateTime &t)
{
    return t.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(" +0000");
}

struct Programme
{
    QString channel;
    QString title;
    QDateTime start;
    QDateTime stop;
};

QList<QString> itemTexts(QQuickItem *root)
{
    QList<QString> out;
    if (!root)
        return out;
    const QVariant text = root->property("text");
    if (text.isValid() && !text.toString().isEmpty())
        out.append(text.toString());
    for (QQuickItem *c : root->childItems())
        out += itemTexts(c);
    return out;
}

} // namespace

class LiveTvScreenTest : public QObject
{
    Q_OBJECT

    uitest::Window w;
    QTemporaryDir m_dir;

    QString playlistPath() const { return m_dir.filePath("playlist.m3u"); }
    QString guidePath() const { return m_dir.filePath("guide.xml"); }

    void writePlaylist()
    {
        const QString base = qEnvironmentVariable("LUMOVKA_IPTV_BASE");
        QString m3u = "#EXTM3U\n";
        for (int i = 0; i < kChannelCount; ++i) {
            const TestChannel &c = kChannels[i];
            m3u += QStringLiteral("#EXTINF:-1 tvg-id=\"%1\"").arg(c.epgId);
            if (c.group)
                m3u += QStringLiteral(" group-title=\"%1\"").arg(QString::fromUtf8(c.group));
            m3u += QStringLiteral(",%1\n%2/live/%3/index.m3u8\n").arg(QString::fromUtf8(c.name), base).arg(i % 6);
        }
        QFile f(playlistPath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(m3u.toUtf8());
    }

    // Imports a guide of these programmes through the service's own import.
    void importGuide(const QList<Programme> &programmes)
    {
        QString xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n";
        for (const Programme &p : programmes)
            xml += QStringLiteral("<programme start=\"%1\" stop=\"%2\" channel=\"%3\"><title>%4</title></programme>\n")
                       .arg(xmltv(p.start), xmltv(p.stop), p.channel, p.title.toHtmlEscaped());
        xml += "</tv>\n";
        QFile f(guidePath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(xml.toUtf8());
        f.close();
        const GuideImportReport report = QCoro::waitFor(LiveTvService::instance().refreshEpg());
        QCOMPARE(report.importedSources, 1);
    }

    void configureSources(bool withPlaylist)
    {
        QList<LiveTvSource> sources;
        if (withPlaylist)
            sources.append({"pl", "Test", playlistPath(), true, LiveTvSourceType::m3u});
        sources.append({"gd", "Průvodce", guidePath(), true, LiveTvSourceType::epg});
        QCoro::waitFor(LiveTvService::instance().setSources(sources));
    }

    // The home screen on its "Live TV" tab, loaded.
    QQuickItem *openLiveTv(int width = 1600, int height = 900)
    {
        w.load("home");
        if (!w.window)
            return nullptr;
        w.window->setVisibility(QWindow::Windowed);
        w.window->resize(width, height);
        QQuickItem *home = w.top();
        if (!home || home->objectName() != "homeScreen"
            || !QTest::qWaitFor([&] { return home->width() == width; }, 5000))
            return nullptr;
        home->setProperty("selectedTab", 1);
        QQuickItem *screen = nullptr;
        const bool ready = QTest::qWaitFor([&] {
            screen = w.find("tabPage_1");
            return screen && !controller(screen)->loading() && screen->opacity() == 1.0;
        }, 10000);
        if (!ready)
            qWarning() << "Live TV tab not ready:" << w.topName() << screen
                       << (screen ? controller(screen)->loading() : true) << (screen ? screen->opacity() : -1);
        return ready ? screen : nullptr;
    }
    static LiveTvScreenController *controller(QQuickItem *screen)
    {
        return screen->property("controller").value<LiveTvScreenController *>();
    }
    void activate(const QString &name)
    {
        QQuickItem *item = w.find(name);
        QVERIFY2(item, qPrintable(name));
        item->forceActiveFocus();
        w.key(Qt::Key_Return);
    }

    // The drawn cells of a guide row by their title.
    QHash<QString, QQuickItem *> rowCells(int row)
    {
        QHash<QString, QQuickItem *> out;
        QQuickItem *rowItem = w.find(QStringLiteral("guideRow_%1").arg(row));
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *i) {
            if (i->objectName().startsWith(QStringLiteral("guideCell_%1_").arg(row)))
                out.insert(i->property("cellTitle").toString(), i);
            for (QQuickItem *c : i->childItems())
                walk(c);
        };
        if (rowItem)
            walk(rowItem);
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(!qEnvironmentVariable("LUMOVKA_IPTV_BASE").isEmpty());
        AppWiring::wire();
        QCoro::waitFor(SettingsService::instance().init());
        uitest::writeProfiles(2);
        QCoro::waitFor(ProfileService::instance().init());
        QCOMPARE(ProfileService::instance().profiles().size(), 2);
        QCoro::waitFor(ProfileService::instance().selectProfile(ProfileService::instance().profiles().at(1)));
        QCoro::waitFor(SettingsService::instance().setAutoUiScale(false));
        writePlaylist();
    }

    void cleanup() { w.reset(); }

    // The guide's time scale, as a table: the window, positions, the
    // initial scroll and the ruler's highlight.
    void timeline_data()
    {
        QTest::addColumn<QTime>("created");
        QTest::addColumn<QTime>("from");
        QTest::addColumn<QTime>("to");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("width");
        QTest::newRow("clipped at the start") << QTime(14, 37) << QTime(10, 30) << QTime(11, 30) << 0 << 180;
        QTest::newRow("ended at the start") << QTime(14, 37) << QTime(10, 0) << QTime(11, 0) << 0 << 0;
        QTest::newRow("inside, seconds cut") << QTime(14, 37) << QTime(14, 30, 59) << QTime(15, 0, 30) << 3 * 60 * 6 + 30 * 6 << 29 * 6;
        QTest::newRow("clipped at the end") << QTime(0, 5) << QTime(20, 0) << QTime(23, 59) << 23 * 60 * 6 << 60 * 6;
    }
    void timeline()
    {
        QFETCH(QTime, created);
        QFETCH(QTime, from);
        QFETCH(QTime, to);
        QFETCH(int, left);
        QFETCH(int, width);
        const QDate day(2026, 3, 10);
        const QDateTime now(day, created);
        const GuideTimeline t = GuideTimeline::createdAt(now);
        // ("clipped at the end": created at 00:05, the window runs from 21:00
        // the day before to 21:00.)
        const GuideTimeline::Span span = t.spanOf({"x", {}, QDateTime(day, from), QDateTime(day, to)});
        QCOMPARE(span.left, left);
        QCOMPARE(span.width, width);
    }

    void timelineWindowScrollAndRuler()
    {
        const QDateTime now(QDate(2026, 3, 10), QTime(14, 37));
        const GuideTimeline t = GuideTimeline::createdAt(now);
        QCOMPARE(t.start, QDateTime(QDate(2026, 3, 10), QTime(11, 0)));
        QCOMPARE(t.end, QDateTime(QDate(2026, 3, 11), QTime(11, 0)));
        QCOMPARE(t.scrollToNow(now, 1200).value(), 1202.0);
        QCOMPARE(t.scrollToNow(t.start.addSecs(60), 1200).value(), 0.0);         // clamped at 0
        QCOMPARE(t.scrollToNow(t.end.addSecs(-60), 1200).value(), 8640.0 - 1200); // and at the end
        QVERIFY(!t.scrollToNow(t.start, 1200));                                   // strictly inside only
        QVERIFY(!t.scrollToNow(t.end, 1200));

        const QDateTime at1420(QDate(2026, 3, 10), QTime(14, 20));
        QVERIFY(GuideTimeline::slotHighlighted(QDateTime(at1420.date(), QTime(14, 30)), at1420));
        QVERIFY(!GuideTimeline::slotHighlighted(QDateTime(at1420.date(), QTime(14, 0)), at1420));
        QVERIFY(GuideTimeline::slotHighlighted(QDateTime(at1420.date(), QTime(14, 30)), at1420.addSecs(4 * 60)));
        QVERIFY(!GuideTimeline::slotHighlighted(QDateTime(at1420.date(), QTime(15, 0)),
                                                QDateTime(at1420.date(), QTime(14, 55)))); // another hour
    }

    // No playlist: the empty state; its button loads the list again.
    void emptyStateReloads()
    {
        configureSources(false);
        QQuickItem *screen = openLiveTv();
        QVERIFY(screen);
        QTRY_VERIFY(w.find("liveTvEmpty")->isVisible());
        QVERIFY(itemTexts(w.find("liveTvEmpty")).contains("Žádné kanály k dispozici"));

        configureSources(true);
        activate("reloadButton");
        QTRY_COMPARE(controller(screen)->channelCount(), kChannelCount);
        QTRY_VERIFY(!w.find("liveTvEmpty")->isVisible());
        QTRY_VERIFY(w.find("channelGrid") && w.find("channelGrid")->isVisible());
    }

    // Categories sorted by code unit with their icons; channels without a
    // group only under all channels; the third channel of a category plays
    // with the whole list, and zapping leaves the category.
    void categoriesFilterAndPlay()
    {
        configureSources(true);
        const QDateTime now = QDateTime::currentDateTime();
        importGuide({{"z1", "Události", now.addSecs(-600), now.addSecs(3000)},
                     {"z1", "Počasí", now.addSecs(3000), now.addSecs(3600)},
                     {"s1", "Hokej", now.addSecs(-600), now.addSecs(3000)}});
        QQuickItem *screen = openLiveTv();
        QVERIFY(screen);
        LiveTvScreenController *ctl = controller(screen);

        CategoryListModel *categories = ctl->categories();
        QCOMPARE(categories->names(), (QStringList{"Dětské", "Pro děti", "Sport", "Zprávy"}));
        QStringList icons;
        for (int i = 0; i < categories->rowCount(); ++i)
            icons << categories->data(categories->index(i), CategoryListModel::IconRole).toString();
        QCOMPARE(icons, (QStringList{"tv", "child_care", "sports_soccer", "newspaper"}));
        QVERIFY(w.find("categoryTile_Sport"));
        QVERIFY(!w.find("categoryTile_"));

        // The grid: the programme on now, the next one, and the text for a
        // channel without guide data.
        QTRY_COMPARE(w.find("channelGrid")->property("count").toInt(), kChannelCount);
        QTRY_VERIFY(itemTexts(w.find("channelCard_0")).contains("Události"));
        QVERIFY(itemTexts(w.find("channelCard_0")).contains("Dále: Počasí"));
        QTRY_VERIFY(itemTexts(w.find("channelCard_2")).contains("Program není k dispozici"));
        w.shot("livetv-grid");

        activate("categoryTile_Sport");
        QTRY_COMPARE(w.find("channelGrid")->property("count").toInt(), 3);
        QCOMPARE(w.find("liveTvHeading")->property("text").toString(), QStringLiteral("Sport"));
        for (int i = 0; i < categories->rowCount(); ++i) {
            ctl->selectCategory(categories->names().at(i));
            for (const LiveChannel &c : ctl->shownChannels())
                QVERIFY(c.group.has_value());
        }
        activate("categoryTile_Sport");
        QTRY_COMPARE(w.find("channelGrid")->property("count").toInt(), 3);

        activate("channelCard_2");
        QTRY_COMPARE(w.topName(), QStringLiteral("playerScreen"));
        auto *player = w.top()->property("controller").value<PlayerController *>();
        QVERIFY(player);
        ChannelZapper *zapper = player->zapper();
        QCOMPARE(zapper->channels()->rowCount(), kChannelCount);
        QCOMPARE(zapper->currentIndex(), 6);
        QCOMPARE(player->currentTitle(), QStringLiteral("Sport 3"));
        QTRY_VERIFY_WITH_TIMEOUT(player->playing() && !player->loading(), 15000);
        QVERIFY(player->errorText().isEmpty());
        w.key(Qt::Key_Down);
        QTRY_COMPARE(zapper->currentIndex(), 7);
        QCOMPARE(player->currentTitle(), QStringLiteral("Zprávy 2"));
        QTRY_VERIFY_WITH_TIMEOUT(!player->loading() && player->errorText().isEmpty(), 15000);
        QTRY_VERIFY(!w.busy());
        w.key(Qt::Key_Escape);
        QTRY_COMPARE(w.topName(), QStringLiteral("homeScreen"));
    }

    // A card whose programme ends shows the next one without being asked.
    void cardMovesOnWhenItsProgrammeEnds()
    {
        configureSources(true);
        QQuickItem *screen = openLiveTv();
        QVERIFY(screen);
        const QDateTime now = QDateTime::currentDateTime();
        const QDateTime end = now.addSecs(3);
        importGuide({{"z1", "Krátký pořad", now.addSecs(-60), end},
                     {"z1", "Po krátkém", end, end.addSecs(1800)},
                     {"z1", "Ještě později", end.addSecs(1800), end.addSecs(3600)}});
        QTRY_VERIFY(itemTexts(w.find("channelCard_0")).contains("Krátký pořad"));
        QVERIFY(itemTexts(w.find("channelCard_0")).contains("Dále: Po krátkém"));
        QTRY_VERIFY_WITH_TIMEOUT(itemTexts(w.find("channelCard_0")).contains("Po krátkém"), 10000);
        QVERIFY(itemTexts(w.find("channelCard_0")).contains("Dále: Ještě později"));
        QVERIFY(QDateTime::currentDateTime() > end);
    }

    // The guide: scrolled to now, cells clipped to the window and labelled
    // with their full times, the placeholder row, and keyboard walking.
    void guideLayoutAndKeys()
    {
        configureSources(true);
        const QDateTime now = QDateTime::currentDateTime();
        const GuideTimeline t = GuideTimeline::createdAt(now);
        const QDateTime w0 = t.start;
        QList<Programme> programmes{
            {"z1", "Před oknem", w0.addSecs(-3600), w0},
            {"z1", "Přes začátek", w0.addSecs(-1800), w0.addSecs(1800)},
        };
        // Row 1 (Sport 1) and row 3 (Dětské 1): hour-long programmes, row 3
        // shifted by half an hour, across the whole window.
        for (int h = 0; h < 24; ++h) {
            programmes.append({"s1", QStringLiteral("Sport %1").arg(h), w0.addSecs(h * 3600), w0.addSecs((h + 1) * 3600)});
            programmes.append({"d1", QStringLiteral("Dětský %1").arg(h), w0.addSecs(h * 3600 + 1800),
                               w0.addSecs((h + 1) * 3600 + 1800)});
        }
        importGuide(programmes);
        QQuickItem *screen = openLiveTv();
        QVERIFY(screen);
        activate("viewGuide");
        QQuickItem *guide = nullptr;
        QTRY_VERIFY((guide = w.find("programmeGuide")));
        auto *model = guide->property("model").value<GuideModel *>();
        QVERIFY(model);
        QCOMPARE(model->startMs(), w0.toMSecsSinceEpoch());

        // Scrolled to now over 500 ms (100 px before the current time).
        const double lane = guide->property("laneWidth").toDouble();
        const double expected = model->timeline().scrollToNow(QDateTime::currentDateTime(), lane).value();
        QTRY_VERIFY(qAbs(guide->property("hScroll").toDouble() - expected) <= 6);

        // The programmes on now began left of the lane (row 3's half an hour
        // after row 1's, so at least one began 30 minutes or more before
        // now): their titles stay readable beside the channel column.
        for (int row : {1, 3}) {
            QQuickItem *onNow = nullptr;
            QTRY_VERIFY([&] {
                for (QQuickItem *cell : rowCells(row))
                    if (cell->property("now").toBool())
                        onNow = cell;
                return onNow != nullptr;
            }());
            QQuickItem *title = nullptr;
            std::function<void(QQuickItem *)> findTitle = [&](QQuickItem *i) {
                if (!title && i->property("text").toString() == onNow->property("cellTitle").toString())
                    title = i;
                for (QQuickItem *c : i->childItems())
                    findTitle(c);
            };
            findTitle(onNow);
            QVERIFY(title);
            const QRectF seen = title->mapRectToItem(guide, QRectF(0, 0, title->width(), title->height()));
            QVERIFY2(seen.left() >= guide->property("columnWidth").toDouble() && seen.width() >= 60,
                     qPrintable(QStringLiteral("row %1: title at %2, %3 wide").arg(row).arg(seen.left()).arg(seen.width())));
        }

        // Row 0: the programme across the window's start from 0 to 180 px
        // with its own times; the one that ended at the start is not drawn.
        // scrollTo stops the scroll to now if it is still running.
        QMetaObject::invokeMethod(guide, "scrollTo", Q_ARG(QVariant, 0), Q_ARG(QVariant, 0));
        QCOMPARE(guide->property("hScroll").toDouble(), 0.0);
        QHash<QString, QQuickItem *> row0;
        QTRY_VERIFY((row0 = rowCells(0)).contains("Přes začátek"));
        QVERIFY(!row0.contains("Před oknem"));
        QQuickItem *across = row0.value("Přes začátek");
        QCOMPARE(across->x(), 2.0);
        QCOMPARE(across->width(), 176.0);
        QCOMPARE(across->property("cellTimes").toString(),
                 w0.addSecs(-1800).toString("HH:mm") + " - " + w0.addSecs(1800).toString("HH:mm"));
        QCOMPARE(across->property("accessibleName").toString(),
                 "Přes začátek, " + w0.addSecs(-1800).toString("HH:mm") + "–" + w0.addSecs(1800).toString("HH:mm"));

        // A channel without programmes: one cell, "Program není k dispozici".
        QTRY_VERIFY(model->isLoaded(2));
        const QHash<QString, QQuickItem *> row2 = rowCells(2);
        QCOMPARE(row2.size(), 1);
        QVERIFY(row2.contains("Program není k dispozici"));

        // Only the cells near the lane exist: hour-long programmes, so a
        // screen's worth and a margin, not the whole day.
        QTRY_VERIFY(model->isLoaded(1));
        QVERIFY(rowCells(1).size() < 12);

        w.shot("livetv-guide-start");

        // Keys: right walks row 1 in time order and scrolls along; down keeps
        // the time position (row 3 is shifted by half an hour); up and left
        // come back; left from the first programme reaches the channel.
        QTRY_VERIFY(rowCells(1).contains("Sport 0"));
        rowCells(1).value("Sport 0")->forceActiveFocus();
        QTRY_COMPARE(model->focusRow(), 1);
        QCOMPARE(model->focusCell(), 0);
        for (int i = 1; i <= 10; ++i) {
            w.key(Qt::Key_Right);
            QTRY_COMPARE(w.focused() ? w.focused()->property("cellTitle").toString() : QString(),
                         QStringLiteral("Sport %1").arg(i));
        }
        // The row scrolls the focused programme into the lane (a short
        // animation for a single press).
        const auto laneOfFocused = [&] {
            QQuickItem *focused = w.focused();
            return focused->mapRectToItem(guide, focused->boundingRect());
        };
        QTRY_VERIFY2(laneOfFocused().left() >= 240 - 1 && laneOfFocused().right() <= guide->width() + 1,
                     qPrintable(QStringLiteral("%1..%2 of %3, scroll %4").arg(laneOfFocused().left())
                                    .arg(laneOfFocused().right()).arg(guide->width())
                                    .arg(guide->property("hScroll").toDouble())));
        w.key(Qt::Key_Down);
        QTRY_COMPARE(model->focusRow(), 2);
        QTRY_COMPARE(w.focusedName(), QStringLiteral("guideCell_2_0")); // the placeholder
        w.key(Qt::Key_Down);
        QTRY_COMPARE(model->focusRow(), 3);
        // Sport 10 starts at 10:00 after the window's start; the kept time
        // position lies in Dětský 9 (09:30-10:30).
        QTRY_COMPARE(w.focused()->property("cellTitle").toString(), QStringLiteral("Dětský 9"));
        w.key(Qt::Key_Up);
        w.key(Qt::Key_Up);
        QTRY_COMPARE(w.focused()->property("cellTitle").toString(), QStringLiteral("Sport 10"));
        w.key(Qt::Key_Left);
        QTRY_COMPARE(w.focused()->property("cellTitle").toString(), QStringLiteral("Sport 9"));

        // The placeholder plays its channel.
        rowCells(2).value("Program není k dispozici")->forceActiveFocus();
        w.key(Qt::Key_Return);
        QTRY_COMPARE(w.topName(), QStringLiteral("playerScreen"));
        auto *player = w.top()->property("controller").value<PlayerController *>();
        QCOMPARE(player->zapper()->currentIndex(), 2);
        QCOMPARE(player->zapper()->channels()->rowCount(), kChannelCount);
        QTRY_VERIFY(!w.busy());
        w.key(Qt::Key_Escape);
        QTRY_COMPARE(w.topName(), QStringLiteral("homeScreen"));
    }

    // Screenshots: the guide at the current time and the compact layout.
    void guideAndCompactScreenshots()
    {
        configureSources(true);
        const QDateTime now = QDateTime::currentDateTime();
        const QDateTime w0 = GuideTimeline::createdAt(now).start;
        QList<Programme> programmes;
        const char *titles[] = {"Události", "Počasí", "Sportovní noviny", "Film: Pelíšky", "Objektiv", "Hobby"};
        for (int c = 0; c < kChannelCount; ++c) {
            if (c == 2)
                continue;
            QDateTime t = w0;
            for (int i = 0; t < w0.addSecs(24 * 3600); ++i) {
                const int minutes = 30 * (1 + (i + c) % 3);
                programmes.append({kChannels[c].epgId, QString::fromUtf8(titles[(i + c) % 6]), t, t.addSecs(minutes * 60)});
                t = t.addSecs(minutes * 60);
            }
        }
        importGuide(programmes);
        QVERIFY(openLiveTv());
        activate("viewGuide");
        QTRY_VERIFY(w.find("programmeGuide"));
        QTRY_VERIFY(w.find("guideNowLine")->isVisible());
        w.shot("livetv-guide");

        w.reset();
        QQuickItem *screen = openLiveTv(720, 900);
        QVERIFY(screen);
        QVERIFY(screen->property("isMobile").toBool());
        QVERIFY(w.find("chip_all"));
        QVERIFY(!w.find("liveTvSidePanel")->isVisible());
        QTRY_COMPARE(w.find("channelGrid")->property("columns").toInt(), 1);
        w.shot("livetv-compact");
        activate("chip_Sport");
        QTRY_COMPARE(w.find("channelGrid")->property("count").toInt(), 3);
    }
};

QTEST_MAIN(LiveTvScreenTest)
#include "tst_livetv_screen.moc"
