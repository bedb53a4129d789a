// Writes watch progress as fast as it can and reports every committed change
// on stdout ("P <id> <progress>" or "W <id>"), until it is killed.
#include "WatchedService.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

namespace {
QCoro::Task<void> run(QString folder, int round)
{
    WatchedService &svc = WatchedService::instance();
    co_await svc.switchProfile(folder);
    for (qint64 i = 0;; ++i) {
        const qint64 tmdbId = 100 + i % 25;
        // Rises across rounds, so the newest report is always the highest.
        const double progress = double(round * 1000000 + i) / 1.0e8;
        std::optional<WatchedItem> item = co_await svc.getMovieWatchedItem(tmdbId);
        if (!item)
            item = co_await svc.createOrUpdateMovieItem(QStringLiteral("Film %1").arg(tmdbId), tmdbId);
        const WatchedItem updated = co_await svc.updateProgress(item->id, i, progress);
        std::printf("P %s %.10f\n", qPrintable(updated.id), progress);
        if (i % 9 == 0) {
            const WatchedItem episode =
                co_await svc.createOrUpdateEpisodeItem(int(i % 50) + 1, 0, round, "Show", 1399, "Episode");
            co_await svc.markAsWatched(episode.id);
            std::printf("W %s\n", qPrintable(episode.id));
        }
        std::fflush(stdout);
    }
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    qputenv("QT_LOGGING_RULES", "*.info=false");
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int round = std::atoi(argv[2]);
    QTimer::singleShot(0, [folder, round] { run(folder, round); });
    return app.exec();
}
