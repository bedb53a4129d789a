#include "MemoryRelief.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>

#include <malloc.h>

namespace MemoryRelief {
namespace {
// After a page opens its pictures arrive over the next second or two; what
// a screen loads later (rows further down, a guide) is caught by the second.
constexpr int kFirstTrimMs = 3000;
constexpr int kSecondTrimMs = 20000;

void trimOnWorker()
{
    QThreadPool::globalInstance()->start([] { malloc_trim(0); });
}

QTimer *makeTimer(int ms)
{
    auto *timer = new QTimer(QCoreApplication::instance());
    timer->setSingleShot(true);
    timer->setInterval(ms);
    QObject::connect(timer, &QTimer::timeout, timer, &trimOnWorker);
    return timer;
}
} // namespace

void limitArenas()
{
    mallopt(M_ARENA_MAX, 2);
}

void releaseSoon()
{
    static QTimer *first = makeTimer(kFirstTrimMs);
    static QTimer *second = makeTimer(kSecondTrimMs);
    first->start();
    second->start();
}
} // namespace MemoryRelief
