#pragma once

#include "Tasks.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>

// Guide reads gathered per event-loop turn: every key asked for during one
// turn goes into one read on a worker, and its answer is handed back on the
// owner's thread. reset() (new channels, a new guide) drops what is queued
// and makes the answers of reads under way stale: they are never applied.
// A member of its owner, which must outlive nothing it started.
template <typename Key, typename Result>
class ReadBatch
{
public:
    // Starts the read of a batch (each key once, in the order asked).
    using Read = std::function<QCoro::Task<Result>(const QList<Key> &keys)>;
    // Takes the answer of a batch that is still current.
    using Apply = std::function<void(const Result &result, const QList<Key> &keys)>;

    ReadBatch(QObject *owner, Read read, Apply apply) : m_owner(owner), m_read(std::move(read)), m_apply(std::move(apply)) {}

    void add(const Key &key)
    {
        m_queue.append(key);
        if (m_scheduled)
            return;
        m_scheduled = true;
        QMetaObject::invokeMethod(m_owner, [this] { flush(); }, Qt::QueuedConnection);
    }

    void reset()
    {
        ++m_generation;
        m_queue.clear();
    }

private:
    void flush()
    {
        m_scheduled = false;
        if (m_queue.isEmpty())
            return;
        QList<Key> keys;
        keys.swap(m_queue);
        QSet<Key> seen;
        keys.removeIf([&seen](const Key &k) {
            if (seen.contains(k))
                return true;
            seen.insert(k);
            return false;
        });
        fireAndForget(deliver(QPointer<QObject>(m_owner), this, m_read(keys), keys, m_generation), "LiveTv",
                      "Reading the guide failed");
    }

    static QCoro::Task<> deliver(QPointer<QObject> owner, ReadBatch *batch, QCoro::Task<Result> reading,
                                 QList<Key> keys, int generation)
    {
        const Result result = co_await std::move(reading);
        if (owner && batch->m_generation == generation)
            batch->m_apply(result, keys);
    }

    QObject *m_owner;
    Read m_read;
    Apply m_apply;
    QList<Key> m_queue;
    bool m_scheduled = false;
    int m_generation = 0;
};
