/*
 * Converts a queue entry to a map of plain values and back: the operation becomes its name, the
 * payload compact JSON text and the time milliseconds since the epoch. Both directions rely on the
 * same name function, so the texts written are the ones recognised on reading.
 */
#include "SyncQueueItem.h"

#include <QJsonDocument>
#include <stdexcept>

QString syncOperationName(SyncOperation op)
{
    switch (op) {
    case SyncOperation::Progress: return QStringLiteral("progress");
    case SyncOperation::Watched: return QStringLiteral("watched");
    case SyncOperation::Remove: return QStringLiteral("remove");
    }
    return {};
}

SyncOperation syncOperationFromName(const QString &name)
{
    // Asks syncOperationName() for each text instead of repeating it; a new operation must be
    // added to this list as well as to the switch, or its stored entries would throw on reading.
    for (SyncOperation op : {SyncOperation::Progress, SyncOperation::Watched, SyncOperation::Remove})
        if (syncOperationName(op) == name)
            return op;
    throw std::invalid_argument("Unknown sync operation: " + name.toStdString());
}

QVariantMap SyncQueueItem::toMap() const
{
    QVariantMap m;
    m.insert(QStringLiteral("id"), id);
    m.insert(QStringLiteral("watched_item_id"), watchedItemId);
    m.insert(QStringLiteral("operation"), syncOperationName(operation));
    m.insert(QStringLiteral("payload"), QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact)));
    m.insert(QStringLiteral("created_at"), createdAt.toMSecsSinceEpoch());
    m.insert(QStringLiteral("retry_count"), retryCount);
    return m;
}

SyncQueueItem SyncQueueItem::fromMap(const QVariantMap &map)
{
    SyncQueueItem item;
    item.id = map.value(QStringLiteral("id")).toString();
    item.watchedItemId = map.value(QStringLiteral("watched_item_id")).toString();
    item.operation = syncOperationFromName(map.value(QStringLiteral("operation")).toString());
    // An unreadable payload reads as empty; the senders rebuild what they need
    // from the watched record.
    const QJsonDocument doc = QJsonDocument::fromJson(map.value(QStringLiteral("payload")).toString().toUtf8());
    item.payload = doc.object();
    item.createdAt = QDateTime::fromMSecsSinceEpoch(map.value(QStringLiteral("created_at")).toLongLong());
    const QVariant retry = map.value(QStringLiteral("retry_count"));
    // A missing or NULL count starts at 0.
    item.retryCount = retry.isNull() ? 0 : retry.toInt();
    return item;
}
