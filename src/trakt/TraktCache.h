#pragma once

#include <QJsonValue>
#include <QString>
#include <chrono>
#include <optional>

// The Trakt client's cached replies, kept in the shared response cache.
namespace TraktCache {
std::optional<QJsonValue> get(const QString &key);
void set(const QString &key, const QJsonValue &value, std::chrono::seconds ttl);
}
