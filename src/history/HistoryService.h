#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

class PreferenceStore;

// The user's recent searches (at most 50, newest first, no repeats), kept in
// the preference store under "search_history" and shared by every profile.
class HistoryService
{
public:
    static constexpr int kMaxEntries = 50;
    static constexpr const char *kKey = "search_history";

    static HistoryService &instance();
    // Tests may use their own store; by default the shared one.
    explicit HistoryService(PreferenceStore *store = nullptr) : m_store(store) {}

    // Entries as {"query", "type"} objects, newest first.
    QCoro::Task<QList<QJsonObject>> getSearchHistory();
    QCoro::Task<void> addSearchQuery(QString query, QString type);
    QCoro::Task<void> clearSearchHistory();

private:
    PreferenceStore &store();
    static QJsonObject decode(const QString &text);
    PreferenceStore *m_store;
};
