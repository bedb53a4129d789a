#pragma once

#include "LiveTvModels.h"
#include "LiveTvService.h"
#include "ReadBatch.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// The channel cards of the grid: one row per shown channel, with the
// programme on now and the next one. A card asks for its programmes when it
// is first shown (request()); requests of one event-loop turn are read
// together on a worker. When a shown programme ends (or the next one
// starts) the cards concerned are read again.
class ChannelCardModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by LiveTvScreenController")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        LogoRole,
        EpgIdRole,
        LoadedRole,
        HasNowRole,
        NowTitleRole,
        ProgressRole,
        HasNextRole,
        NextTitleRole,
        AccessibleRole,
    };

    explicit ChannelCardModel(LiveTvService *service, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setChannels(const QList<LiveChannel> &channels);
    void setService(LiveTvService *service) { m_service = service; }

    // Reads the card's programmes unless they are known or on their way.
    Q_INVOKABLE void request(int row);
    // Reads every known card again (a new guide was imported).
    void forgetProgrammes();
    // When the next refresh is due (none while nothing shown can end).
    QDateTime nextRefresh() const;

Q_SIGNALS:
    void countChanged();
    // A batch of programmes arrived (tests, benchmarks).
    void programmesRead();

private:
    enum class State { Pending, Loaded };
    struct Entry
    {
        State state = State::Pending;
        ChannelNowNext programmes;
    };
    void scheduleRead(const QString &epgId);
    void apply(const QHash<QString, ChannelNowNext> &result, const QStringList &asked);
    void armRefresh();
    void refreshEnded();
    void rowsChangedFor(const QSet<QString> &epgIds, const QList<int> &roles);

    LiveTvService *m_service = nullptr;
    QList<LiveChannel> m_channels;
    QHash<QString, Entry> m_entries;  // by epgId
    ReadBatch<QString, QHash<QString, ChannelNowNext>> m_reads; // by epgId; a guide import forgets what was read before
    QTimer m_refresh;                 // the earliest end among the shown programmes
    QTimer m_progressTick;            // progress bars move on
};
