#pragma once

#include "AppProfile.h"

#include <QAbstractListModel>
#include <QCoro/QCoroQmlTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The profile list for the screens.
class ProfileListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by Profiles")
public:
    enum Role { IdRole = Qt::UserRole + 1, NameRole, AvatarUrlRole, InitialRole };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_profiles.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void reset(const QList<AppProfile> &profiles);

private:
    QList<AppProfile> m_profiles;
};

// The first character of a name in upper case, "?" for an empty name.
QString profileInitial(const QString &name);

// ProfileService for the screens: the list, the active profile, and
// selecting, removing and loading profiles.
class Profiles : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(ProfileListModel *model READ model CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY profilesChanged)
    Q_PROPERTY(bool hasCurrent READ hasCurrent NOTIFY currentChanged)
    Q_PROPERTY(QString currentName READ currentName NOTIFY currentChanged)
    Q_PROPERTY(QString currentAvatarUrl READ currentAvatarUrl NOTIFY currentChanged)
    Q_PROPERTY(QString currentInitial READ currentInitial NOTIFY currentChanged)
public:
    explicit Profiles(QObject *parent = nullptr);

    ProfileListModel *model() { return &m_model; }
    int count() const;
    bool hasCurrent() const;
    QString currentName() const;
    QString currentAvatarUrl() const;
    QString currentInitial() const;

    // Each resolves to {"ok": bool, "error": text}.
    Q_INVOKABLE QCoro::QmlTask init();
    // The profiles file is read and unchanged since (the start-up reads it
    // just before the first screen): init() would read the same.
    Q_INVOKABLE bool upToDate() const;
    Q_INVOKABLE QCoro::QmlTask select(const QString &id);
    Q_INVOKABLE QCoro::QmlTask remove(const QString &id);
    Q_INVOKABLE QString nameOf(const QString &id) const;
    Q_INVOKABLE QString initialOf(const QString &name) const { return profileInitial(name); }

Q_SIGNALS:
    void profilesChanged();
    void currentChanged();

private:
    void refresh();
    ProfileListModel m_model;
};
