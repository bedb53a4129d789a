#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>

enum class SyncOperation { Progress, Watched, Remove };

QString syncOperationName(SyncOperation op);
// Throws std::invalid_argument when the text names no operation.
SyncOperation syncOperationFromName(const QString &name);

// One queued outbound Trakt change of a watched record.
struct SyncQueueItem
{
    QString id;
    QString watchedItemId;
    SyncOperation operation = SyncOperation::Progress;
    QJsonObject payload;
    QDateTime createdAt;
    int retryCount = 0;

    QVariantMap toMap() const;
    // Throws std::invalid_argument for an unknown operation.
    static SyncQueueItem fromMap(const QVariantMap &map);
};
