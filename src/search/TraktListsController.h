#pragma once

#include <QAbstractListModel>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One row of the list manager: the watchlist or a personal list.
struct TraktListEntry
{
    QString entryId;      // "watchlist", the list's slug, its Trakt id or its name
    QString name;
    QString description;
    int count = -1;       // items in the list; -1 for the watchlist (not shown)
    bool contains = false;
};

class TraktListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role { EntryIdRole = Qt::UserRole + 1, NameRole, SubtitleRole, ContainsRole, DeletableRole };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_items.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void setItems(QList<TraktListEntry> items);
    void setContains(const QString &entryId, bool contains);

private:
    QList<TraktListEntry> m_items;
};

// The Trakt list manager's state for one title: which of the user's lists
// (the watchlist first) hold it, with add, remove, create and delete.
class TraktListsController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString kind MEMBER m_kind NOTIFY inputChanged)       // "movies" or "shows"
    Q_PROPERTY(int tmdbId MEMBER m_tmdbId NOTIFY inputChanged)
    Q_PROPERTY(QString title MEMBER m_title NOTIFY inputChanged)
    Q_PROPERTY(int year MEMBER m_year NOTIFY inputChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool creating READ creating NOTIFY creatingChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    Q_PROPERTY(TraktListModel *lists READ lists CONSTANT)
public:
    explicit TraktListsController(QObject *parent = nullptr);

    bool loading() const { return m_loading; }
    bool creating() const { return m_creating; }
    QString errorText() const { return m_error; }
    TraktListModel *lists() { return &m_lists; }

    Q_INVOKABLE void load();
    Q_INVOKABLE void add(const QString &entryId);
    Q_INVOKABLE void remove(const QString &entryId);
    Q_INVOKABLE void create(const QString &name);
    Q_INVOKABLE void deleteList(const QString &entryId);

    // "1 položka", "3 položky", "5 položek", "0 položek".
    static QString countText(int count);
    // The list's slug, else its Trakt id as text, else its name.
    static QString entryIdOf(const QJsonObject &list);

Q_SIGNALS:
    void inputChanged();
    void loadingChanged();
    void creatingChanged();
    void errorTextChanged();
    // A list was created: the dialog empties the name field.
    void listCreated();

private:
    QJsonObject item() const;
    void setLoading(bool loading);
    void setCreating(bool creating);
    void setError(const QString &error);

    QString m_kind = QStringLiteral("movies");
    int m_tmdbId = 0;
    QString m_title;
    int m_year = 0;
    bool m_loading = true;
    bool m_creating = false;
    QString m_error;
    TraktListModel m_lists;
};
