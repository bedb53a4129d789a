// Runs without a reachable keychain (no session bus): the tokens an older
// profiles file holds in clear stay there until the keychain has taken them.
#include "Paths.h"
#include "ProfileService.h"
#include "SecretStore.h"

#include <QFile>
#include <QTest>

#include "TestSupport.h"

using TestSupport::wait;

class ProfileSecretsTest : public QObject
{
    Q_OBJECT

    static QByteArray profilesText()
    {
        QFile f(Paths::dataRoot() + QStringLiteral("/profiles.json"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private Q_SLOTS:
    // Reading the profile list leaves the credential store alone (it is
    // asked when a profile opens): no keychain failure yet.
    void profileListDoesNotAskKeychain()
    {
        QFile f(Paths::dataRoot() + QStringLiteral("/profiles.json"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(R"([{"id":"p2","name":"Other","createdAt":"2025-01-02T03:04:05.000","traktAccessToken":null,"traktRefreshToken":null,"traktUsername":"other"}])");
        f.close();
        ProfileService service;
        wait(service.init());
        QCOMPARE(service.profiles().size(), 1);
        QVERIFY(!SecretStore::instance().usingMemoryFallback());
    }

    void plainTokensStayWithoutKeychain()
    {
        QFile f(Paths::dataRoot() + QStringLiteral("/profiles.json"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(R"([{"id":"p1","name":"Old","createdAt":"2025-01-02T03:04:05.000","traktAccessToken":"plain-a","traktRefreshToken":"plain-r","traktUsername":null},
                    {"id":"p2","name":"Other","createdAt":"2025-01-02T03:04:05.000","traktAccessToken":null,"traktRefreshToken":null,"traktUsername":null}])");
        f.close();
        ProfileService service;
        wait(service.init());
        QVERIFY(SecretStore::instance().usingMemoryFallback());
        QCOMPARE(service.profiles().first().traktAccessToken, std::optional<QString>(QStringLiteral("plain-a")));
        QVERIFY(profilesText().contains("plain-a"));
        // A later save keeps the clear copy as well.
        QVERIFY(wait(service.removeProfile(QStringLiteral("p2"))));
        QVERIFY(!profilesText().contains("Other"));
        QVERIFY(profilesText().contains("plain-r"));
        ProfileService next;
        wait(next.init());
        QCOMPARE(next.profiles().first().traktRefreshToken, std::optional<QString>(QStringLiteral("plain-r")));
    }
};

QTEST_GUILESS_MAIN(ProfileSecretsTest)
#include "tst_profile_secrets.moc"
