#pragma once

#include "PlayerModels.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <optional>

// Live mode of the player: the channel list, which channel is on, and the
// programme on air there (from the live TV guide).
class ChannelZapper : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by PlayerController")
    Q_PROPERTY(ChannelListModel *channels READ channels CONSTANT)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(bool hasPrevious READ hasPrevious NOTIFY currentIndexChanged)
    Q_PROPERTY(bool hasNext READ hasNext NOTIFY currentIndexChanged)
    Q_PROPERTY(bool hasProgramme READ hasProgramme NOTIFY programmeChanged)
    Q_PROPERTY(QString programmeTitle READ programmeTitle NOTIFY programmeChanged)
    Q_PROPERTY(QString programmeDescription READ programmeDescription NOTIFY programmeChanged)
    Q_PROPERTY(qint64 programmeStart READ programmeStart NOTIFY programmeChanged)
    Q_PROPERTY(qint64 programmeEnd READ programmeEnd NOTIFY programmeChanged)
    Q_PROPERTY(double programmeProgress READ programmeProgress NOTIFY programmeChanged)
public:
    explicit ChannelZapper(QObject *parent = nullptr);

    void setChannels(const QList<LiveChannel> &channels, int index);
    ChannelListModel *channels() { return &m_channels; }
    int currentIndex() const { return m_index; }
    bool hasPrevious() const { return m_index > 0; }
    bool hasNext() const { return m_index + 1 < m_channels.rowCount(); }
    // Zapping stays inside the list (no wrap-around).
    bool canSwitchTo(int index) const { return index >= 0 && index < m_channels.rowCount(); }
    // Makes the channel at index the current one; false outside the list.
    bool select(int index);
    // The current channel; none outside the list.
    std::optional<LiveChannel> current() const;

    // Asks the guide for the programme on air on the current channel.
    QCoro::Task<void> loadProgramme();

    bool hasProgramme() const { return m_programme.has_value(); }
    QString programmeTitle() const { return m_programme ? m_programme->title : QString(); }
    QString programmeDescription() const { return m_programme ? m_programme->description.value_or(QString()) : QString(); }
    qint64 programmeStart() const { return m_programme ? m_programme->startTime.toMSecsSinceEpoch() : 0; }
    qint64 programmeEnd() const { return m_programme ? m_programme->endTime.toMSecsSinceEpoch() : 0; }
    double programmeProgress() const { return m_programme ? m_programme->progress() : 0.0; }

Q_SIGNALS:
    void currentIndexChanged();
    void programmeChanged();

private:
    ChannelListModel m_channels;
    int m_index = 0;
    std::optional<EpgProgram> m_programme;
};
