#pragma once

#include "ChannelCardModel.h"
#include "LiveTvModels.h"
#include "PlaybackRequest.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QCoro/QCoroTask>
#include <QtQml/qqmlregistration.h>

class LiveTvService;

// The categories of the channel list: one per distinct playlist group,
// sorted by code unit. Roles: name, icon, selected.
class CategoryListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by LiveTvScreenController")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    using QAbstractListModel::QAbstractListModel;
    enum Role { NameRole = Qt::UserRole + 1, IconRole, SelectedRole };

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setNames(const QStringList &names);
    void setSelected(const QString &name);
    const QStringList &names() const { return m_names; }

    // The icon of a category name (first match of its lower-cased name).
    static QString iconFor(const QString &category);

Q_SIGNALS:
    void countChanged();

private:
    QStringList m_names;
    QString m_selected;
};

// The live TV screen: loads the channels of every playlist, filters them by
// category, and builds the player's request for a chosen channel (with the
// whole list, so zapping walks every channel).
class LiveTvScreenController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(int channelCount READ channelCount NOTIFY channelsChanged)
    Q_PROPERTY(CategoryListModel *categories READ categories CONSTANT)
    Q_PROPERTY(QString selectedCategory READ selectedCategory NOTIFY selectedCategoryChanged)
    Q_PROPERTY(bool allSelected READ allSelected NOTIFY selectedCategoryChanged)
    Q_PROPERTY(ChannelCardModel *cards READ cards CONSTANT)
    Q_PROPERTY(ViewMode viewMode READ viewMode WRITE setViewMode NOTIFY viewModeChanged)
public:
    enum ViewMode { Grid, Guide };
    Q_ENUM(ViewMode)

    explicit LiveTvScreenController(QObject *parent = nullptr);
    // Tests and tools may use a service of their own.
    explicit LiveTvScreenController(LiveTvService *service, QObject *parent = nullptr);

    bool loading() const { return m_loading; }
    int channelCount() const { return int(m_all.size()); }
    CategoryListModel *categories() { return &m_categories; }
    QString selectedCategory() const { return m_selected.value_or(QString()); }
    bool allSelected() const { return !m_selected.has_value(); }
    ChannelCardModel *cards() { return &m_cards; }
    ViewMode viewMode() const { return m_viewMode; }
    void setViewMode(ViewMode mode);

    const QList<LiveChannel> &allChannels() const { return m_all; }
    const QList<LiveChannel> &shownChannels() const { return m_shown; }
    LiveTvService &service() const;

    // Loads the channel list again (the selected category stays).
    Q_INVOKABLE void reload();
    // A category's name, or an empty text for all channels.
    Q_INVOKABLE void selectCategory(const QString &name);
    Q_INVOKABLE void selectAll() { selectCategory({}); }
    // What the player gets for the shown channel at `shownIndex`: the whole
    // channel list and the channel's position in it.
    Q_INVOKABLE PlaybackRequest requestFor(int shownIndex) const;
    Q_INVOKABLE int fullIndexOf(int shownIndex) const;

Q_SIGNALS:
    void loadingChanged();
    void channelsChanged();
    void selectedCategoryChanged();
    void shownChannelsChanged();
    void viewModeChanged();

private:
    static QCoro::Task<> load(QPointer<LiveTvScreenController> self, int generation);
    void setChannels(QList<LiveChannel> channels);
    void applyFilter();

    LiveTvService *m_service = nullptr;
    bool m_loading = true;
    QList<LiveChannel> m_all;
    QList<LiveChannel> m_shown;
    QList<int> m_shownIndexes;
    std::optional<QString> m_selected;
    CategoryListModel m_categories;
    ChannelCardModel m_cards;
    ViewMode m_viewMode = Grid;
    int m_loadGeneration = 0;
};
