/*
 * Keeps the time stamps of one opening in a single process-wide list guarded by g_lock. begin()
 * sets the zero point and empties the list, mark() appends a step the first time it is seen, and
 * marks() returns a copy.
 */
#include "PlaybackTimeline.h"

#include <QLoggingCategory>
#include <QMutex>
#include <chrono>

Q_LOGGING_CATEGORY(lcTimeline, "lumovka.player.timeline", QtWarningMsg)

namespace {
QMutex g_lock;
qint64 g_begin = -1;
QList<QPair<QString, qint64>> g_marks;

qint64 now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

namespace PlaybackTimeline {
void begin()
{
    const qint64 t = now();
    QMutexLocker lock(&g_lock);
    g_begin = t;
    g_marks.clear();
}

void mark(const char *step)
{
    // Read before taking the lock, so waiting for another thread does not count towards the step.
    const qint64 t = now();
    QMutexLocker lock(&g_lock);
    if (g_begin < 0)
        return;
    const QString name = QString::fromLatin1(step);
    for (const auto &m : std::as_const(g_marks)) {
        if (m.first == name)
            return;
    }
    g_marks.append({name, t});
    const qint64 start = g_begin;
    // The log handler runs without the lock held. A step 12,500,000 ns after the start prints as
    // +12.5 ms.
    lock.unlock();
    qCDebug(lcTimeline).noquote() << QStringLiteral("[PlayerScreen] +%1 ms %2")
                                         .arg(double(t - start) / 1e6, 0, 'f', 1)
                                         .arg(name);
}

QList<QPair<QString, qint64>> marks()
{
    QMutexLocker lock(&g_lock);
    return g_marks;
}
} // namespace PlaybackTimeline
