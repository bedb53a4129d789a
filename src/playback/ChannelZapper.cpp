/*
 * Holds the channel list and the current index, and loads the programme for that channel. An index
 * is checked when it is selected or read, not when the list is set, so current() may be empty.
 */
#include "ChannelZapper.h"

#include "LiveTvService.h"

#include <QDebug>
#include <QPointer>

ChannelZapper::ChannelZapper(QObject *parent) : QObject(parent) {}

void ChannelZapper::setChannels(const QList<LiveChannel> &channels, int index)
{
    m_channels.setChannels(channels);
    m_index = index;
    Q_EMIT currentIndexChanged();
}

bool ChannelZapper::select(int index)
{
    if (!canSwitchTo(index))
        return false;
    // Choosing the current channel again succeeds without a signal.
    if (index != m_index) {
        m_index = index;
        Q_EMIT currentIndexChanged();
    }
    return true;
}

std::optional<LiveChannel> ChannelZapper::current() const
{
    if (!canSwitchTo(m_index))
        return std::nullopt;
    return m_channels.channels().at(m_index);
}

QCoro::Task<void> ChannelZapper::loadProgramme()
{
    QPointer<ChannelZapper> self(this);
    // Remembered before the wait: if the user zaps from 3 to 4 meanwhile, the answer for 3 is
    // dropped. A failed query clears the programme.
    const int index = m_index;
    const std::optional<LiveChannel> channel = current();
    const QString epgId = channel ? channel->epgId : QString();
    std::optional<EpgProgram> programme;
    try {
        programme = co_await LiveTvService::instance().getNowPlaying(epgId);
    } catch (const std::exception &e) {
        qInfo().noquote() << "[PlayerScreen] Error loading programme:" << e.what();
    }
    // A later zap asks again for its own channel.
    if (!self || index != m_index)
        co_return;
    m_programme = programme;
    Q_EMIT programmeChanged();
}
