/*
 * Stores recent searches as one list of compact JSON texts in the preference store. Reading takes
 * the whole list and a new search writes it back whole, so nothing is cached here. The coroutines
 * contain no co_await: their work is done by the time the call returns.
 */
#include "HistoryService.h"

#include "PreferenceStore.h"

#include <QJsonDocument>

HistoryService &HistoryService::instance()
{
    static HistoryService service;
    return service;
}

PreferenceStore &HistoryService::store()
{
    // The shared store is looked up on first use, not when the service is constructed.
    if (!m_store)
        m_store = &PreferenceStore::instance();
    return *m_store;
}

QJsonObject HistoryService::decode(const QString &text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (doc.isObject())
        return doc.object();
    // Older versions stored the bare query text.
    return QJsonObject{{QStringLiteral("query"), text}, {QStringLiteral("type"), QStringLiteral("movie")}};
}

QCoro::Task<QList<QJsonObject>> HistoryService::getSearchHistory()
{
    QList<QJsonObject> entries;
    for (const QString &text : store().getStringList(QLatin1String(kKey)).value_or(QStringList{}))
        entries << decode(text);
    co_return entries;
}

QCoro::Task<void> HistoryService::addSearchQuery(QString query, QString type)
{
    if (query.trimmed().isEmpty())
        co_return;
    QStringList list = store().getStringList(QLatin1String(kKey)).value_or(QStringList{});
    const QString lowered = query.toLower();
    // Repeats are matched on the query alone, ignoring case and type: adding "dune" drops an
    // earlier "Dune", and the new entry goes to the front.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const QString &text) {
                                  return decode(text).value(QStringLiteral("query")).toString().toLower() == lowered;
                              }),
               list.end());
    const QJsonObject entry{{QStringLiteral("query"), query}, {QStringLiteral("type"), type}};
    list.prepend(QString::fromUtf8(QJsonDocument(entry).toJson(QJsonDocument::Compact)));
    if (list.size() > kMaxEntries)
        list = list.mid(0, kMaxEntries);
    // A failed save is only logged; the caller gets no sign of it.
    if (!store().setStringList(QLatin1String(kKey), list))
        qInfo().noquote() << "[HistoryService] Could not save the search history";
}

QCoro::Task<void> HistoryService::clearSearchHistory()
{
    store().remove(QLatin1String(kKey));
    co_return;
}
