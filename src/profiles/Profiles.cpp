/*
 * Presents the profile service to QML as a list model, properties of the active profile and
 * awaitable actions. Service signals lead to refresh(), which copies the list into the model and
 * then notifies the bindings. Values of the active profile are read from the service on each call
 * and not cached here. The actions turn exceptions into a result map, so QML checks "ok" instead
 * of catching.
 */
#include "Profiles.h"

#include "ProfileService.h"

#include <QPointer>

#include <exception>

QString profileInitial(const QString &name)
{
    // "jana" gives "J"; an empty name gives "?".
    return name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper();
}

QVariant ProfileListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_profiles.size())
        return {};
    const AppProfile &p = m_profiles.at(index.row());
    switch (role) {
    case IdRole: return p.id;
    case NameRole: return p.name;
    // A profile without a picture yields an empty string, so delegates get a string in both cases.
    case AvatarUrlRole: return p.avatarUrl.value_or(QString());
    case InitialRole: return profileInitial(p.name);
    default: return {};
    }
}

QHash<int, QByteArray> ProfileListModel::roleNames() const
{
    return {{IdRole, "profileId"}, {NameRole, "name"}, {AvatarUrlRole, "avatarUrl"}, {InitialRole, "initial"}};
}

void ProfileListModel::reset(const QList<AppProfile> &profiles)
{
    // The assignment must stay between the begin and end calls, which tell attached views to drop
    // their old rows and read the model anew.
    beginResetModel();
    m_profiles = profiles;
    endResetModel();
}

// ---------------------------------------------------------------- profiles
namespace {
// Both maps carry the same two keys, so a caller can read "error" without testing for it.
QVariantMap ok() { return {{"ok", true}, {"error", QString()}}; }
QVariantMap failure(const QString &error) { return {{"ok", false}, {"error", error}}; }
} // namespace

Profiles::Profiles(QObject *parent) : QObject(parent)
{
    ProfileService &service = ProfileService::instance();
    connect(&service, &ProfileService::profilesChanged, this, &Profiles::refresh);
    connect(&service, &ProfileService::currentProfileChanged, this, &Profiles::currentChanged);
    // Fills the model at once, as the service may have loaded its profiles before this object
    // connected.
    refresh();
}

void Profiles::refresh()
{
    // The model is replaced before the signals because count() reads it. currentChanged follows
    // too, since a changed list can carry a new name or picture for the active profile.
    m_model.reset(ProfileService::instance().profiles());
    Q_EMIT profilesChanged();
    Q_EMIT currentChanged();
}

int Profiles::count() const { return m_model.rowCount(); }
bool Profiles::upToDate() const { return ProfileService::instance().isUpToDate(); }
bool Profiles::hasCurrent() const { return ProfileService::instance().currentProfile().has_value(); }

QString Profiles::currentName() const
{
    const auto p = ProfileService::instance().currentProfile();
    return p ? p->name : QString();
}

QString Profiles::currentAvatarUrl() const
{
    const auto p = ProfileService::instance().currentProfile();
    return p ? p->avatarUrl.value_or(QString()) : QString();
}

QString Profiles::currentInitial() const { return profileInitial(currentName()); }

QString Profiles::nameOf(const QString &id) const
{
    for (const AppProfile &p : ProfileService::instance().profiles())
        if (p.id == id)
            return p.name;
    return {};
}

QCoro::QmlTask Profiles::init()
{
    // The pointer is a parameter, not a capture, so it survives in the coroutine frame after the
    // lambda is gone. If this object vanishes during the load, only the refresh is skipped and the
    // result is still ok.
    return [](QPointer<Profiles> self) -> QCoro::Task<QVariant> {
        try {
            co_await ProfileService::instance().init();
        } catch (const std::exception &e) {
            co_return failure(QString::fromUtf8(e.what()));
        }
        if (self)
            self->refresh();
        co_return ok();
    }(this);
}

QCoro::QmlTask Profiles::select(const QString &id)
{
    // The id is taken by value because the caller's reference may end before the coroutine does.
    return [](QString id) -> QCoro::Task<QVariant> {
        for (const AppProfile &p : ProfileService::instance().profiles()) {
            if (p.id != id)
                continue;
            try {
                co_await ProfileService::instance().selectProfile(p);
            } catch (const std::exception &e) {
                co_return failure(QString::fromUtf8(e.what()));
            }
            // Returning here means the loop never continues over the list after the await.
            co_return ok();
        }
        co_return failure(QStringLiteral("Profil nebyl nalezen"));
    }(id);
}

QCoro::QmlTask Profiles::remove(const QString &id)
{
    return [](QString id) -> QCoro::Task<QVariant> {
        try {
            const bool saved = co_await ProfileService::instance().removeProfile(id);
            // Removal can fail in two ways, a false result or an exception, and both reach QML as
            // a failure map. The list is not refreshed here; that is left to the service signals
            // connected in the constructor.
            if (!saved)
                co_return failure(QStringLiteral("Seznam profilů nelze uložit"));
        } catch (const std::exception &e) {
            co_return failure(QString::fromUtf8(e.what()));
        }
        co_return ok();
    }(id);
}
