#include "Paths.h"
#include "ProfileService.h"
#include "SecretStore.h"
#include "SettingsService.h"
#include "TraktAccount.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include "TestSupport.h"

using TestSupport::wait;

// The Trakt side of a login: the account the next login belongs to.
class TestTraktAccount : public TraktAccount
{
public:
    std::optional<QJsonObject> user;
    std::optional<QString> access, refresh;

    void setTokens(const std::optional<QString> &a, const std::optional<QString> &r) override
    {
        access = a;
        refresh = r;
    }
    // QCoro moves from a co_returned lvalue: hand out a copy.
    QCoro::Task<std::optional<QJsonObject>> getUserProfile() override { co_return std::optional<QJsonObject>(user); }
    void refreshed(const QString &a, const QString &r)
    {
        Q_EMIT tokenRefreshed(QJsonObject{{QStringLiteral("access_token"), a}, {QStringLiteral("refresh_token"), r}});
    }
};

static QJsonObject tokens(const QString &a, const QString &r)
{
    return QJsonObject{{QStringLiteral("access_token"), a}, {QStringLiteral("refresh_token"), r}};
}

static QJsonObject traktUser(const QString &username, const QJsonValue &name)
{
    return QJsonObject{{QStringLiteral("username"), username}, {QStringLiteral("name"), name},
                       {QStringLiteral("images"), QJsonObject{{QStringLiteral("avatar"), QJsonObject{{QStringLiteral("full"), QStringLiteral("https://example.org/a.png")}}}}}};
}

class ProfilesTest : public QObject
{
    Q_OBJECT

    TestTraktAccount m_trakt;

    static QByteArray profilesText()
    {
        QFile f(Paths::dataRoot() + QStringLiteral("/profiles.json"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The next start: a fresh service reads the file, then the profile
    // `id` is selected; gives the tokens it handed to Trakt (refresh
    // token, access token), and whether they were known before selecting.
    struct Restart
    {
        std::optional<QString> access, refresh;
        bool knownBeforeSelect = false;
    };
    Restart restartAndSelect(const QString &id)
    {
        ProfileService restarted;
        restarted.setTraktAccount(&m_trakt);
        wait(restarted.init());
        const QList<AppProfile> all = restarted.profiles();
        const auto it = std::find_if(all.cbegin(), all.cend(), [&](const AppProfile &p) { return p.id == id; });
        if (it == all.cend())
            return {};
        Restart result;
        result.knownBeforeSelect = it->traktAccessToken || it->traktRefreshToken;
        m_trakt.setTokens(std::nullopt, std::nullopt);
        wait(restarted.selectProfile(*it));
        result.access = m_trakt.access;
        result.refresh = m_trakt.refresh;
        return result;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QFile::remove(Paths::dataRoot() + QStringLiteral("/profiles.json"));
        ProfileService::instance().setTraktAccount(&m_trakt);
        wait(ProfileService::instance().init());
    }

    void loginTwiceKeepsOneProfile()
    {
        auto &service = ProfileService::instance();
        m_trakt.user = traktUser(QStringLiteral("pepa"), QStringLiteral("Pepa Novák"));
        const AppProfile first = wait(service.createProfileFromTrakt(tokens(QStringLiteral("acc-1"), QStringLiteral("ref-1"))));
        QCOMPARE(first.name, QStringLiteral("Pepa Novák"));
        QCOMPARE(first.avatarUrl, std::optional<QString>(QStringLiteral("https://example.org/a.png")));
        QVERIFY(!first.isKids);

        const AppProfile second = wait(service.createProfileFromTrakt(tokens(QStringLiteral("acc-2"), QStringLiteral("ref-2"))));
        QCOMPARE(service.profiles().size(), 1);
        QCOMPARE(second.id, first.id);
        QCOMPARE(second.createdAt, first.createdAt);
        QCOMPARE(second.traktAccessToken, std::optional<QString>(QStringLiteral("acc-2")));

        // Tokens never reach the file; the keys stay with null values.
        const QByteArray text = profilesText();
        QVERIFY(!text.contains("acc-2") && !text.contains("ref-2"));
        const QJsonObject stored = QJsonDocument::fromJson(text).array().first().toObject();
        QVERIFY(stored.contains(QStringLiteral("traktAccessToken")) && stored.value(QStringLiteral("traktAccessToken")).isNull());

        // The next start gets the tokens back from the keychain when the
        // profile opens, not while the profile list is read.
        const Restart next = restartAndSelect(second.id);
        QVERIFY(!next.knownBeforeSelect);
        QCOMPARE(next.access, std::optional<QString>(QStringLiteral("acc-2")));
        QCOMPARE(next.refresh, std::optional<QString>(QStringLiteral("ref-2")));
        QVERIFY(!SecretStore::instance().usingMemoryFallback());
    }

    void nameFallsBackToUsername()
    {
        m_trakt.user = traktUser(QStringLiteral("anonym"), QJsonValue::Null);
        const AppProfile p = wait(ProfileService::instance().createProfileFromTrakt(tokens(QStringLiteral("a"), QStringLiteral("r"))));
        QCOMPARE(p.name, QStringLiteral("anonym"));
    }

    void failedUserFetchSavesNothing()
    {
        const QByteArray before = profilesText();
        m_trakt.user.reset();
        bool threw = false;
        try {
            wait(ProfileService::instance().createProfileFromTrakt(tokens(QStringLiteral("x"), QStringLiteral("y"))));
        } catch (const std::exception &e) {
            threw = QString::fromUtf8(e.what()) == QStringLiteral("Failed to fetch Trakt user profile");
        }
        QVERIFY(threw);
        QCOMPARE(profilesText(), before);
        QCOMPARE(m_trakt.access, std::optional<QString>(QStringLiteral("x")));
    }

    void folderNaming_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<bool>("usesUsername");
        QTest::newRow("plain") << "jana" << true;
        QTest::newRow("parent escape") << "../evil" << false;
        QTest::newRow("slash") << "a/b" << false;
        QTest::newRow("backslash") << "a\\b" << false;
        QTest::newRow("dots") << ".." << false;
    }

    void folderNaming()
    {
        QFETCH(QString, username);
        QFETCH(bool, usesUsername);
        m_trakt.user = traktUser(username, QStringLiteral("Někdo"));
        const AppProfile p = wait(ProfileService::instance().createProfileFromTrakt(tokens(QStringLiteral("a"), QStringLiteral("r"))));
        const QString folder = ProfileService::instance().folderFor(p);
        QCOMPARE(folder, Paths::dataRoot() + QLatin1Char('/') + (usesUsername ? username : p.id));
        QVERIFY(QDir::cleanPath(folder).startsWith(Paths::dataRoot() + QLatin1Char('/')));
    }

    void profileDataIsPrivate()
    {
        // Watch history, settings and IPTV addresses are nobody else's.
        auto &service = ProfileService::instance();
        m_trakt.user = traktUser(QStringLiteral("ivo"), QStringLiteral("Ivo"));
        const AppProfile ivo = wait(service.createProfileFromTrakt(tokens(QStringLiteral("i1"), QStringLiteral("i2"))));
        wait(service.selectProfile(ivo));
        const QString folder = service.folderFor(ivo);
        const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                          | QFile::WriteOther | QFile::ExeOther;
        for (const QString &path : {Paths::dataRoot(), folder, service.profilesFilePath(),
                                    folder + QStringLiteral("/settings.json")}) {
            QVERIFY2(QFile::exists(path), qPrintable(path));
            QVERIFY2((QFile::permissions(path) & others) == QFile::Permissions(), qPrintable(path));
        }
    }

    void selectRefreshAndRemove()
    {
        auto &service = ProfileService::instance();
        m_trakt.user = traktUser(QStringLiteral("eva"), QStringLiteral("Eva"));
        const AppProfile eva = wait(service.createProfileFromTrakt(tokens(QStringLiteral("e1"), QStringLiteral("e2"))));
        QStringList switched;
        service.addSwitchHandler([&](const QString &folder) -> QCoro::Task<void> { switched << folder; co_return; });
        wait(service.selectProfile(eva));
        const QString folder = Paths::dataRoot() + QStringLiteral("/eva");
        QCOMPARE(switched, QStringList{folder});
        QCOMPARE(m_trakt.access, std::optional<QString>(QStringLiteral("e1")));
        QCOMPARE(SettingsService::instance().profileSettingsPath(), folder + QStringLiteral("/settings.json"));
        QVERIFY(QFile::exists(folder + QStringLiteral("/settings.json")));

        m_trakt.refreshed(QStringLiteral("new-access"), QStringLiteral("new-refresh"));
        QTRY_COMPARE(service.currentProfile()->traktAccessToken, std::optional<QString>(QStringLiteral("new-access")));
        // Once the refreshed tokens are saved, the next start opens with them.
        QTRY_COMPARE(restartAndSelect(eva.id).refresh, std::optional<QString>(QStringLiteral("new-refresh")));

        // Removing keeps the folder; logging in again reuses it with a new id.
        QVERIFY(wait(service.removeProfile(eva.id)));
        QVERIFY(QDir(folder).exists());
        const AppProfile again = wait(service.createProfileFromTrakt(tokens(QStringLiteral("e3"), QStringLiteral("e4"))));
        QVERIFY(again.id != eva.id);
        QCOMPARE(service.folderFor(again), folder);
    }

    void legacyFileLoadsAndMovesTokensOut()
    {
        QFile f(Paths::dataRoot() + QStringLiteral("/profiles.json"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(R"([{"id":"p1","name":"Old","createdAt":"2025-01-02T03:04:05.000","traktAccessToken":"plain-a","traktRefreshToken":"plain-r","traktUsername":null}])");
        f.close();
        ProfileService service;
        wait(service.init());
        QCOMPARE(service.profiles().size(), 1);
        const AppProfile p = service.profiles().first();
        QVERIFY(!p.isKids);
        QCOMPARE(service.folderFor(p), Paths::dataRoot() + QStringLiteral("/p1"));
        QVERIFY(!profilesText().contains("plain-a"));
        QCOMPARE(restartAndSelect(QStringLiteral("p1")).access, std::optional<QString>(QStringLiteral("plain-a")));
    }

    void unreadableFileGivesEmptyList()
    {
        QFile f(Paths::dataRoot() + QStringLiteral("/profiles.json"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[{\"id\":");
        f.close();
        ProfileService service;
        wait(service.init());
        QVERIFY(service.profiles().isEmpty());
    }
};

QTEST_GUILESS_MAIN(ProfilesTest)
#include "tst_profiles.moc"
