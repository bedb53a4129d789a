// Live TV screen figures with a 2,000-channel, 7-day guide in a real window:
//  1. opening the guide view to its first full frame (every row on screen
//     drawn with its programmes) and the resident memory that added;
//  2. frame times while holding Down, then Right, for 10 s each (key
//     repeat at 30 per second);
//  3. activating a channel to its first video frame, and zapping to the
//     next channel (against the sandbox's live channels).
//
//   bench_tv [--channels 2000] [--days 7] [--hold 10]
// Run it isolated, with a display and the sandbox (one line):
//   LUMOVKA_SANDBOX_BIN=build/sandbox/lumovka-sandbox
//   tests/harness/run-test.sh --sandbox --xvfb -- build/bench/tv/bench_tv
#include "InterfaceRenderer.h"
#include "AppWiring.h"
#include "BenchFrames.h"
#include "ChannelZapper.h"
#include "GuideModel.h"
#include "LiveTvScreenController.h"
#include "LiveTvService.h"
#include "MpvPlayer.h"
#include "PlayerController.h"
#include "PlayerManager.h"
#include "ProfileService.h"
#include "SettingsService.h"
#include "ShellEngine.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sqlite3.h>
#include <unistd.h>
#include <vector>

namespace {

// Searches depth first, testing an item before its children, and returns the first match or null.
// It walks the visual tree, so delegates created by views are found too. The root must not be
// null.
QQuickItem *findIn(QQuickItem *root, const std::function<bool(QQuickItem *)> &match)
{
    if (match(root))
        return root;
    for (QQuickItem *c : root->childItems())
        if (QQuickItem *hit = findIn(c, match))
            return hit;
    return nullptr;
}
QQuickItem *findNamed(QQuickItem *root, const QString &name)
{
    return findIn(root, [&](QQuickItem *i) { return i->objectName() == name; });
}

// The condition is checked before the clock, and again after each slice of events, so it is tested
// at least once even with a timeout of 0. The short 5 ms slices matter because the opening,
// playing and zapping times are measured through this wait.
bool waitUntil(const std::function<bool()> &ready, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!ready()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The second field of statm is the resident size in pages: 51200 pages of 4096 bytes are 200 MiB.
// Returns 0 when it cannot be read.
double residentMiB()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// Both this table and the next have 12 entries and are indexed modulo 12 further down; changing
// their length means changing those places as well.
const char *const kGroups[] = {"Zprávy", "Sport", "Filmy", "Dokumenty", "Dětské", "Hudba",
                               "Zábava", "Seriály", "Regionální", "Vzdělávání", "Kids", "Ostatní"};
const char *const kTitles[] = {"Zprávy", "Počasí", "Sport", "Film", "Seriál", "Dokument", "Magazín",
                               "Soutěž", "Koncert", "Pohádka", "Reportáž", "Talk show"};

// The guide straight into the profile's database, in the importer's layout.
bool writeGuide(const QString &path, int channels, int days, qint64 *rows)
{
    // Uses a connection of its own and creates no table, so the database must already have been
    // set up, which main ensures by calling LiveTvService's init() first.
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        return false;
    // One transaction covers the delete and all the inserts. Without it each row would be a commit
    // of its own, which is far too slow for hundreds of thousands of rows, and a reader could see
    // a half-written guide.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "DELETE FROM epg", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO epg (channel_id_norm, title, description, start_time, stop_time) "
                       "VALUES (?, ?, ?, ?, ?)",
                       -1, &st, nullptr);
    // Starts on a full hour, 24 hours back, so programmes already over are included. At
    // 1,700,003,000 s the guide begins at 1,699,916,400. The length counts from there: 7 days
    // means one behind and about six ahead.
    const qint64 from = (QDateTime::currentSecsSinceEpoch() / 3600 - 24) * 3600;
    const qint64 to = from + qint64(days) * 24 * 3600;
    *rows = 0;
    for (int c = 0; c < channels; ++c) {
        const QByteArray id = "kanal" + QByteArray::number(c);
        qint64 t = from;
        // Each programme starts where the previous one stops, so a channel has no gaps or
        // overlaps. Only the start is compared with the end of the guide; the last programme may
        // run past it.
        for (int i = 0; t < to; ++i) {
            // Lengths cycle through 30, 60 and 90 minutes, shifted by one step per channel:
            // channel 0 begins 30, 60, 90 and channel 1 begins 60, 90, 30. Cell edges in
            // neighbouring rows therefore differ. The average is one hour, so 7 days hold 168
            // programmes per channel and 2,000 channels 336,000.
            const int minutes = 30 * (1 + (i * 7 + c) % 3);
            const QByteArray title = QByteArray(kTitles[(i + c) % 12]) + " " + QByteArray::number(i);
            // SQLite is told to copy the id and the title, whose buffers belong to this loop. The
            // description is a literal that outlives the statement and needs no copy.
            sqlite3_bind_text(st, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, title.constData(), int(title.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 3, "Popis pořadu.", -1, SQLITE_STATIC);
            // The table holds milliseconds, while t counts seconds.
            sqlite3_bind_int64(st, 4, t * 1000);
            sqlite3_bind_int64(st, 5, (t + minutes * 60) * 1000);
            sqlite3_step(st);
            // A stepped statement has to be reset before new values can be bound for the next row.
            sqlite3_reset(st);
            t += minutes * 60;
            ++*rows;
        }
    }
    // The statement must be finalized first, as sqlite3_close() refuses to close a connection that
    // still has one.
    sqlite3_finalize(st);
    const bool ok = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The times are gaps between successive frames, in milliseconds. They stay 0 when fewer than three
// frames were drawn, so zeros have to be read together with the frame count.
struct FrameFigures
{
    int frames = 0;
    double maxMs = 0;
    double p95Ms = 0;
    int over33 = 0;
    int presses = 0;
    double cpuPerFrame = 0; // processor time of the process per frame drawn
};

// Holds a key (auto-repeat at 30 per second) and times the frames drawn.
FrameFigures holdKey(QQuickWindow *window, Qt::Key key, int seconds)
{
    std::vector<double> stamps;
    QElapsedTimer clock;
    clock.start();
    auto c = QObject::connect(window, &QQuickWindow::frameSwapped, [&] { stamps.push_back(clock.nsecsElapsed() / 1e6); });
    double next = 0;
    bool first = true;
    int presses = 0;
    const double cpuBefore = bench::processCpuMs();
    while (clock.elapsed() < seconds * 1000) {
        // Key_unknown is the callers' way of asking for the baseline: no key press is sent, and a
        // redraw is requested on every turn instead.
        if (key == Qt::Key_unknown) {
            window->update(); // the baseline: the same screen redrawn, nothing moving
        } else {
            // Every repeat that fell due while a frame was drawn is delivered,
            // as the window system would have queued them.
            while (clock.elapsed() >= next) {
                // Only the first press is a fresh one; the others carry the auto-repeat flag, as
                // for a key held down. The due time advances by a fixed 33.3 ms rather than from
                // the moment of delivery, so a frame of 100 ms is followed by about three presses
                // at once and a 10 s hold still makes about 300.
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), !first);
                QGuiApplication::sendEvent(window, &press);
                first = false;
                next += 1000.0 / 30;
                ++presses;
            }
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    // Nothing was held in the baseline, so the release sent below names a harmless key instead of
    // an unknown one.
    if (key == Qt::Key_unknown)
        key = Qt::Key_Shift;
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QGuiApplication::sendEvent(window, &release);
    // The slot refers to local variables of this function, so the connection must not outlive it.
    QObject::disconnect(c);
    FrameFigures f;
    f.presses = presses;
    // Covers the whole process, including the handling of the key presses. The lower bound of 1
    // avoids a division by zero when no frame was drawn.
    f.cpuPerFrame = (bench::processCpuMs() - cpuBefore) / double(std::max<size_t>(1, stamps.size()));
    std::vector<double> gaps;
    // The gap between the first two frames is left out. Stamps of 5, 21, 37 and 70 ms give the
    // gaps 16 and 33, and the 33 does not count as over 33 ms because the comparison is strict.
    for (size_t i = 2; i < stamps.size(); ++i) // after the first frame
        gaps.push_back(stamps[i] - stamps[i - 1]);
    f.frames = int(stamps.size());
    if (gaps.empty())
        return f;
    std::sort(gaps.begin(), gaps.end());
    f.maxMs = gaps.back();
    // The index is rounded down: of 600 gaps sorted by length, 599 x 0.95 = 569.05 picks the one
    // at index 569.
    f.p95Ms = gaps[size_t(double(gaps.size() - 1) * 0.95)];
    f.over33 = int(std::count_if(gaps.begin(), gaps.end(), [](double g) { return g > 33.0; }));
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    // Drawn the way the application draws on this computer.
    lumovka::ui::setUpInterfaceRenderer();
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Takes the argument that follows the name. A missing name, or a name at the very end, gives
    // the fallback; text that is not a number gives 0.
    auto option = [&](const QString &name, int fallback) {
        const int i = int(args.indexOf(name));
        return i >= 0 && i + 1 < args.size() ? args.at(i + 1).toInt() : fallback;
    };
    const int channels = option(QStringLiteral("--channels"), 2000);
    const int days = option(QStringLiteral("--days"), 7);
    const int hold = option(QStringLiteral("--hold"), 10);
    const QString iptv = qEnvironmentVariable("LUMOVKA_IPTV_BASE", QStringLiteral("http://127.0.0.1:9/iptv"));

    AppWiring::wire();
    QCoro::waitFor(SettingsService::instance().init());
    {
        // Replaces the whole profiles file with a single profile, which init() below is then to
        // find. The braces matter: the file is closed, and so fully written, when the block ends.
        QFile f(ProfileService::instance().profilesFilePath());
        QDir().mkpath(QFileInfo(f).absolutePath());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 1;
        f.write(QJsonDocument(QJsonArray{QJsonObject{{"id", "bench"}, {"name", "Bench"}, {"avatarUrl", QJsonValue()},
                                                      {"isKids", false}, {"createdAt", "2026-01-01T10:00:00"},
                                                      {"traktAccessToken", QJsonValue()},
                                                      {"traktRefreshToken", QJsonValue()},
                                                      {"traktUsername", "bench"}}})
                    .toJson());
    }
    QCoro::waitFor(ProfileService::instance().init());
    if (ProfileService::instance().profiles().isEmpty())
        return 1;
    const AppProfile profile = ProfileService::instance().profiles().first();
    QCoro::waitFor(ProfileService::instance().selectProfile(profile));
    const QString folder = ProfileService::instance().folderFor(profile);
    // The guide database belongs to a profile, so this comes after the profile has been selected.
    // The path that writeGuide() fills is asked for only once the database is known to be open.
    QCoro::waitFor(LiveTvService::instance().init());
    if (!LiveTvService::instance().isDatabaseOpen())
        return 1;

    QElapsedTimer setup;
    setup.start();
    qint64 rows = 0;
    if (!writeGuide(LiveTvService::instance().databasePath(), channels, days, &rows))
        return 1;
    QString m3u = QStringLiteral("#EXTM3U\n");
    // The tvg-id has to equal the channel id used in writeGuide(), or the programmes would not
    // belong to these channels. The channels share six live streams: channel 7 gets "kanal7", the
    // group "Seriály" and stream 1.
    for (int c = 0; c < channels; ++c)
        m3u += QStringLiteral("#EXTINF:-1 tvg-id=\"kanal%1\" group-title=\"%2\",Kanál %1\n%3/live/%4/index.m3u8\n")
                   .arg(c)
                   .arg(QString::fromUtf8(kGroups[c % 12]), iptv)
                   .arg(c % 6);
    const QString playlist = QDir(folder).filePath(QStringLiteral("bench.m3u"));
    {
        // Again closed at the end of the block, so that the playlist is complete on disk before it
        // is set as a source.
        QFile f(playlist);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 1;
        f.write(m3u.toUtf8());
    }
    QCoro::waitFor(LiveTvService::instance().setSources(
        {LiveTvSource{QStringLiteral("bench"), QStringLiteral("Bench"), playlist, true, LiveTvSourceType::m3u}}));
    std::printf("guide: %d channels x %d days, %lld programmes (written in %.1f s)\n", channels, days,
                static_cast<long long>(rows), setup.elapsed() / 1000.0);

    QQmlApplicationEngine engine;
    lumovka::shell::prepareEngine(engine);
    engine.setInitialProperties({{"firstScreen", QStringLiteral("/home")}, {"startupError", QString()}});
    engine.load(lumovka::shell::mainUrl());
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        return 1;
    window->resize(1920, 1080);
    window->showNormal();
    // A window that is not exposed draws no frames, and every figure below depends on frames.
    // Failing to become active is only reported, as holdKey() sends its events straight to the
    // window.
    if (!QTest::qWaitForWindowExposed(window))
        return 1;
    window->requestActivate();
    if (!QTest::qWaitForWindowActive(window))
        std::printf("(the window did not become active)\n");

    QQuickItem *root = window->contentItem();
    QQuickItem *home = nullptr;
    if (!waitUntil([&] { return (home = findNamed(root, QStringLiteral("homeScreen"))); }, 10000))
        return 1;
    home->setProperty("selectedTab", 1);
    QQuickItem *screen = nullptr;
    LiveTvScreenController *ctl = nullptr;
    // The page is looked up anew on each turn because it may not exist yet. Full opacity is
    // required as well as loaded channels, so that a fade-in does not disturb the frame times.
    if (!waitUntil([&] {
            screen = findNamed(root, QStringLiteral("tabPage_1"));
            ctl = screen ? screen->property("controller").value<LiveTvScreenController *>() : nullptr;
            return ctl && !ctl->loading() && screen->opacity() == 1.0;
        }, 30000))
        return 1;
    std::printf("channels loaded: %d\n", ctl->channelCount());
    QTest::qWait(1500); // the grid's cards settle

    // Taken before any key is held; its slowest frame is printed later as the reference for both
    // grid figures.
    const FrameFigures gridIdle = holdKey(window, Qt::Key_unknown, 3);
    std::printf("baseline, the channel grid redrawn for 3 s without change: %d frames, slowest %.1f ms, p95 %.1f ms, "
                "%.1f ms processor time per frame\n",
                gridIdle.frames, gridIdle.maxMs, gridIdle.p95Ms, gridIdle.cpuPerFrame);

    // Holding Down, then Right, on the channel grid from its first card.
    FrameFigures gridDown, gridRight;
    // Without a first card both results stay at zero frames, which frames33 below turns into a
    // failed verdict. The bench still goes on to the guide.
    if (QQuickItem *card = findNamed(root, QStringLiteral("channelCard_0"))) {
        card->forceActiveFocus();
        QTest::qWait(300);
        gridDown = holdKey(window, Qt::Key_Down, hold);
        std::printf("channel grid, holding Down %d s (%d presses): %d frames, slowest %.1f ms, p95 %.1f ms, %d over 33 ms, "
                    "%.1f ms processor time per frame\n",
                    hold, gridDown.presses, gridDown.frames, gridDown.maxMs, gridDown.p95Ms, gridDown.over33, gridDown.cpuPerFrame);
        // Continues from the card that holding Down reached, not from the first one.
        gridRight = holdKey(window, Qt::Key_Right, hold);
        std::printf("channel grid, holding Right %d s (%d presses): %d frames, slowest %.1f ms, p95 %.1f ms, %d over 33 ms, "
                    "%.1f ms processor time per frame\n",
                    hold, gridRight.presses, gridRight.frames, gridRight.maxMs, gridRight.p95Ms, gridRight.over33, gridRight.cpuPerFrame);
        QTest::qWait(500);
    } else {
        std::printf("channel grid: no first card\n");
    }

    // 1. The guide view to its first full frame.
    const double before = residentMiB();
    // Started after the memory has been read, so that reading is not part of the opening time.
    QElapsedTimer open;
    open.start();
    ctl->setViewMode(LiveTvScreenController::Guide);
    QQuickItem *guide = nullptr;
    GuideModel *model = nullptr;
    QQuickItem *rowsView = nullptr;
    const bool opened = waitUntil([&] {
        guide = findNamed(root, QStringLiteral("programmeGuide"));
        if (!guide)
            return false;
        model = guide->property("model").value<GuideModel *>();
        rowsView = guide->property("rows").value<QQuickItem *>();
        if (!model || !rowsView || rowsView->height() <= 0)
            return false;
        // Turns the scroll position into row numbers, taking 90 as the height of a row, so it must
        // follow the guide's own row height. With the content at 0 and a view 900 high, rows 0 to
        // 10 must be loaded; the last is capped at the end of the model.
        const int first = int(rowsView->property("contentY").toDouble() / 90);
        const int last = std::min(model->rowCount() - 1, int((rowsView->property("contentY").toDouble() + rowsView->height()) / 90));
        for (int r = first; r <= last; ++r)
            if (!model->isLoaded(r))
                return false;
        return true;
    }, 30000);
    // Loaded rows are not yet drawn rows. One more frame is requested and its swap awaited, and
    // that time is included in the result.
    bool swapped = false;
    auto c = QObject::connect(window, &QQuickWindow::frameSwapped, [&] { swapped = true; });
    window->update();
    waitUntil([&] { return swapped; }, 5000);
    QObject::disconnect(c);
    const double openMs = open.nsecsElapsed() / 1e6;
    const double afterOpen = residentMiB();
    std::printf("guide view to first full frame: %.0f ms%s\n", openMs, opened ? "" : " (rows not all loaded!)");
    std::printf("memory: %.1f MiB before, %.1f MiB after opening (+%.1f MiB)\n", before, afterOpen, afterOpen - before);
    QTest::qWait(800); // the scroll to the current time

    // 2. Holding Down, then Right, from the first programme on screen.
    QQuickItem *cell = findIn(guide, [](QQuickItem *i) { return i->objectName().startsWith(QStringLiteral("guideCell_0_")) && i->isVisible(); });
    if (!cell)
        return 1;
    // The holds below start from a visible programme in row 0, because the keys act on whatever
    // item has the focus.
    cell->forceActiveFocus();
    QTest::qWait(300);
    const FrameFigures idle = holdKey(window, Qt::Key_unknown, 3);
    std::printf("baseline, the guide redrawn for 3 s without change: %d frames, slowest %.1f ms, p95 %.1f ms, "
                "%.1f ms processor time per frame\n",
                idle.frames, idle.maxMs, idle.p95Ms, idle.cpuPerFrame);
    const FrameFigures down = holdKey(window, Qt::Key_Down, hold);
    if (qEnvironmentVariableIsSet("BENCH_TV_DEBUG"))
        qWarning() << "focus after Down:" << window->activeFocusItem();
    // The row reached shows whether the presses really moved the focus; smooth frames would mean
    // little if it had stayed put.
    std::printf("holding Down %d s (%d presses): reached row %d; %d frames, slowest %.1f ms, p95 %.1f ms, %d over 33 ms, "
                "%.1f ms processor time per frame\n", hold,
                down.presses, model->focusRow(), down.frames, down.maxMs, down.p95Ms, down.over33, down.cpuPerFrame);
    const FrameFigures right = holdKey(window, Qt::Key_Right, hold);
    std::printf("holding Right %d s (%d presses): reached cell %d of row %d; %d frames, slowest %.1f ms, p95 %.1f ms, %d over 33 ms, "
                "%.1f ms processor time per frame\n",
                hold, right.presses, model->focusCell(), model->focusRow(), right.frames, right.maxMs, right.p95Ms, right.over33,
                right.cpuPerFrame);
    std::printf("memory after the key holds: %.1f MiB (+%.1f MiB over the grid)\n", residentMiB(), residentMiB() - before);

    // 3. Playing a channel and zapping (the sandbox's live channels).
    QCoro::waitFor(PlayerManager::instance().ensureInitialized());
    // The player is initialized before the clock starts below, so its setup is not counted in the
    // activation time.
    MpvPlayer *player = PlayerManager::instance().player();
    int frames = 0;
    QObject::connect(player, &MpvPlayer::firstFrameShown, [&] { ++frames; });
    // (Holding Right walks off the row's end, and the focus moves on to the
    // screen's other controls: a programme on screen is focused again.)
    QQuickItem *again = findIn(guide, [&](QQuickItem *i) {
        // The underscore after the row number is needed: without it, a search for row 1 would also
        // match cells of row 12.
        return i->objectName().startsWith(QStringLiteral("guideCell_%1_").arg(model->focusRow())) && i->isVisible();
    });
    if (!again)
        return 1;
    again->forceActiveFocus();
    QTest::qWait(300);
    QElapsedTimer play;
    play.start();
    QTest::keyClick(window, Qt::Key_Return);
    const bool firstFrame = waitUntil([&] { return frames > 0; }, 20000);
    const double playMs = play.nsecsElapsed() / 1e6;
    QTest::qWait(1500);
    // Read after the pause, so that a late frame event from the first channel is not taken for the
    // result of zapping.
    const int seen = frames;
    QElapsedTimer zap;
    zap.start();
    // With a channel playing, Down switches to the next channel instead of moving through the
    // guide.
    QTest::keyClick(window, Qt::Key_Down);
    const bool zapped = waitUntil([&] { return frames > seen; }, 20000);
    const double zapMs = zap.nsecsElapsed() / 1e6;
    if (firstFrame)
        std::printf("channel activation to first video frame: %.0f ms\n", playMs);
    else
        std::printf("channel activation: no video frame within 20 s\n");
    if (zapped)
        std::printf("zapping to the next channel, to its first frame: %.0f ms\n", zapMs);
    else
        std::printf("zapping: no video frame within 20 s\n");
    QTest::keyClick(window, Qt::Key_Escape);
    QTest::qWait(500);

    // The figure shown is the slowest frame, but the verdict rests on the number of gaps over 33
    // ms. More than two frames are required because holdKey() has no gaps below that, and an empty
    // result would otherwise pass.
    auto frames33 = [&](const char *name, const FrameFigures &f, const char *reference, const FrameFigures &base) {
        bench::figure(name, f.maxMs, "ms", reference, base.maxMs, "no frame > 33 ms", bench::verdict(f.frames > 2 && f.over33 == 0));
    };
    frames33("channel grid, holding Down: slowest frame", gridDown, "idle channel grid", gridIdle);
    frames33("channel grid, holding Right: slowest frame", gridRight, "idle channel grid", gridIdle);
    frames33("guide, holding Down: slowest frame", down, "idle guide", idle);
    frames33("guide, holding Right: slowest frame", right, "idle guide", idle);
    // A dash and -1 stand in for the reference where there is none to compare with.
    bench::figure("guide view to first full frame", openMs, "ms", "-", -1, "-", "n/a");
    // A zap that never showed a frame is reported as the full 20,000 ms wait and fails, whatever
    // was measured.
    bench::figure("zapping to the next channel's first frame", zapped ? zapMs : 20000, "ms", "-", -1, "< 1000 ms",
                  bench::verdict(zapped && zapMs < 1000));
    // Exit code 2 means that the guide, the first channel or the zap did not complete, while setup
    // failures return 1 earlier. A missed frame-time or zapping goal shows in the verdicts only
    // and does not change the code.
    return opened && firstFrame && zapped ? 0 : 2;
}
