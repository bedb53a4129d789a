#include "PreferenceStore.h"
#include "SettingsService.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include "TestSupport.h"

using TestSupport::wait;

class SettingsTest : public QObject
{
    Q_OBJECT

    int m_counter = 0;
    std::unique_ptr<PreferenceStore> m_store;
    std::unique_ptr<SettingsService> m_settings;
    QString m_dir;

    QJsonObject profileFile(const QString &folder)
    {
        QFile f(folder + QStringLiteral("/settings.json"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }

    // A spy on the row's change signal.
    static std::unique_ptr<QSignalSpy> notifySpy(SettingsService *settings, SettingsService::Setting setting)
    {
        const QByteArray signal = "2" + SettingsService::row(setting).notify + "()";
        return std::make_unique<QSignalSpy>(settings, signal.constData());
    }

private Q_SLOTS:
    void init()
    {
        m_dir = QDir::tempPath() + QStringLiteral("/settings-%1").arg(++m_counter);
        QDir().mkpath(m_dir);
        m_store = std::make_unique<PreferenceStore>(m_dir + QStringLiteral("/prefs.json"));
        m_settings = std::make_unique<SettingsService>(m_store.get());
    }

    void freshInstallGivesDefaults()
    {
        QCOMPARE(m_settings->uiScale(), 1.0);
        QCOMPARE(m_settings->bufferSize(), 32); // uninitialised
        wait(m_settings->init());
        QCOMPARE(m_settings->uiScale(), 1.0);
        QCOMPARE(m_settings->autoUiScale(), true);
        QCOMPARE(m_settings->subtitleSize(), 1);
        QCOMPARE(m_settings->hdrToneMapping(), QStringLiteral("auto"));
        QCOMPARE(m_settings->audioPassthroughMpvValue(), QString());
        QCOMPARE(m_settings->hwDecMode(), QStringLiteral("auto"));
        QCOMPARE(m_settings->videoSyncMode(), QStringLiteral("audio"));
        QCOMPARE(m_settings->renderDriver(), QStringLiteral("gpu"));
        QCOMPARE(m_settings->bufferSize(), 32);
        QCOMPARE(m_settings->discordRpcEnabled(), true);
        QCOMPARE(m_settings->activeProviderId(), QStringLiteral("webshare"));
        QCOMPARE(m_settings->subtitleStyleConfig(), SubtitleStyleConfig{});
        QVERIFY(m_settings->liveTvSourcesJson().isEmpty());
    }

    void passthroughValues_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("mpv");
        QTest::newRow("basic") << "basic" << "ac3,dts,eac3";
        QTest::newRow("full") << "full" << "ac3,dts,eac3,truehd,dtshd";
        QTest::newRow("disabled") << "disabled" << "";
        QTest::newRow("unknown") << "loud" << "";
    }

    void passthroughValues()
    {
        QFETCH(QString, mode);
        QFETCH(QString, mpv);
        wait(m_settings->setAudioPassthrough(mode));
        QCOMPARE(m_settings->audioPassthroughMpvValue(), mpv);
    }

    void scopes()
    {
        wait(m_settings->init());
        wait(m_settings->setUiScale(1.5));
        wait(m_settings->setDebugMode(true));
        QCOMPARE(m_store->getDouble(QStringLiteral("ui_scale")), std::optional<double>(1.5));

        QSignalSpy scaleSpy(m_settings.get(), &SettingsService::uiScaleChanged);
        const QString folder = m_dir + QStringLiteral("/alice");
        wait(m_settings->switchProfile(folder));
        QCOMPARE(profileFile(folder), QJsonObject());
        // Profile scope does not fall back to the preference store.
        QCOMPARE(m_settings->uiScale(), 1.0);
        QCOMPARE(scaleSpy.size(), 1);
        // Global keys stay in the preference store.
        QCOMPARE(m_settings->debugMode(), true);

        wait(m_settings->setUiScale(1.0));
        wait(m_settings->setBufferSize(64));
        wait(m_settings->setActiveProvider(StorageProvider::Prehrajto));
        QFile f(folder + QStringLiteral("/settings.json"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        QVERIFY2(text.contains("\"ui_scale\": 1.0"), text.constData());
        QVERIFY(text.contains("\"buffer_size\": 64"));
        QVERIFY(!text.contains("active_provider"));
        QCOMPARE(m_store->getString(QStringLiteral("active_provider")), std::optional<QString>(QStringLiteral("prehrajto")));
        QCOMPARE(m_store->getDouble(QStringLiteral("ui_scale")), std::optional<double>(1.5));

        // The value comes back as a double after a restart.
        SettingsService again(m_store.get());
        wait(again.switchProfile(folder));
        QCOMPARE(again.rawValue(QStringLiteral("ui_scale"))->typeId(), int(QMetaType::Double));
        QCOMPARE(again.bufferSize(), 64);
    }

    // Every kind of row through the table: default, typed round trip
    // through the disk, one change signal per change, and the scope deciding
    // where the key lands once a profile is active.
    void tableRoundTrip_data()
    {
        using S = SettingsService::Setting;
        QTest::addColumn<SettingsService::Setting>("setting");
        QTest::addColumn<QVariant>("sample");
        const QJsonArray sources{QJsonObject{{QStringLiteral("id"), QStringLiteral("a")}, {QStringLiteral("url"), QStringLiteral("http://x/a.m3u")}}};
        QTest::newRow("double, profile") << S::UiScale << QVariant(0.85);
        QTest::newRow("bool, profile") << S::AutoUiScale << QVariant(false);
        QTest::newRow("int, profile") << S::BufferSize << QVariant(256);
        QTest::newRow("text, profile") << S::HwDecMode << QVariant(QStringLiteral("auto-copy"));
        QTest::newRow("sources, profile") << S::LiveTvSourcesJson << QVariant(sources);
        QTest::newRow("style double") << S::SubtitleFontSize << QVariant(30.5);
        QTest::newRow("style colour") << S::SubtitleColor << QVariant::fromValue(quint32(0x80FF0000u));
        QTest::newRow("style weight") << S::SubtitleFontWeight << QVariant(900);
        QTest::newRow("style alignment") << S::SubtitleTextAlign << QVariant(int(SubtitleStyleConfig::Right));
        QTest::newRow("bool, global") << S::DiscordRpcEnabled << QVariant(false);
        QTest::newRow("text, global") << S::WebshareUsername << QVariant(QStringLiteral("pepa"));
        QTest::newRow("provider, global") << S::ActiveProvider << QVariant::fromValue(StorageProvider::Prehrajto);
    }

    void tableRoundTrip()
    {
        QFETCH(SettingsService::Setting, setting);
        QFETCH(QVariant, sample);
        const SettingsService::Row &row = SettingsService::row(setting);
        QCOMPARE(m_settings->value(setting), row.defaultValue);

        const QString folder = m_dir + QStringLiteral("/erin");
        wait(m_settings->switchProfile(folder));
        QCOMPARE(m_settings->value(setting), row.defaultValue);
        const auto spy = notifySpy(m_settings.get(), setting);
        QVERIFY(m_settings->store(setting, sample));
        QVERIFY(m_settings->store(setting, sample));
        QCOMPARE(spy->size(), 1);
        QCOMPARE(m_settings->value(setting), sample);

        const bool global = row.scope == SettingsService::Scope::Global;
        QCOMPARE(profileFile(folder).contains(row.key), !global);
        QCOMPARE(m_store->contains(row.key), global);

        // A restart reads the same typed value back, and the profile switch
        // announces it.
        PreferenceStore store(m_store->filePath());
        SettingsService again(&store);
        wait(again.init());
        const auto againSpy = notifySpy(&again, setting);
        wait(again.switchProfile(folder));
        QCOMPARE(again.value(setting).metaType(), row.type);
        QCOMPARE(again.value(setting), sample);
        QCOMPARE(againSpy->size(), global ? 0 : 1);
    }

    void storeRefusesWhatTheTableForbids()
    {
        using S = SettingsService::Setting;
        wait(m_settings->init());
        QVERIFY(!m_settings->store(S::SubtitleSize, 3)); // read only
        QVERIFY(!m_settings->store(S::BufferSize, QStringLiteral("256")));
        QVERIFY(!m_settings->store(S::DebugMode, 1));
        QVERIFY(!m_store->contains(QStringLiteral("subtitle_size")));
        QVERIFY(!m_store->contains(QStringLiteral("buffer_size")));
        QVERIFY(!m_store->contains(QStringLiteral("debug_mode")));
    }

    // A write that cannot reach the disk is reported and leaves the stored
    // value (and its readers) as they were; the live subtitle style alone
    // keeps the new value, as it is published before the write.
    void failedWritesAreReported()
    {
        const QString folder = m_dir + QStringLiteral("/frank");
        wait(m_settings->switchProfile(folder));
        QVERIFY(wait(m_settings->setBufferSize(64)));
        // The file can no longer be replaced: a folder now stands in its place.
        QVERIFY(QFile::remove(folder + QStringLiteral("/settings.json")));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/settings.json/x")));

        QSignalSpy bufferSpy(m_settings.get(), &SettingsService::bufferSizeChanged);
        QVERIFY(!wait(m_settings->setBufferSize(128)));
        QCOMPARE(m_settings->bufferSize(), 64);
        QCOMPARE(bufferSpy.size(), 0);
        QVERIFY(!m_settings->setSubtitleFontSize(40));
        QCOMPARE(m_settings->subtitleFontSize(), 40.0);

        // The preference store's folder cannot be made: a file is in the way.
        QFile blocker(m_dir + QStringLiteral("/blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        PreferenceStore store(blocker.fileName() + QStringLiteral("/prefs.json"));
        SettingsService settings(&store);
        QSignalSpy debugSpy(&settings, &SettingsService::debugModeChanged);
        QVERIFY(!wait(settings.setDebugMode(true)));
        QCOMPARE(settings.debugMode(), false);
        QCOMPARE(debugSpy.size(), 0);
        QVERIFY(!wait(settings.setWebshareCredentials(QStringLiteral("pepa"), QStringLiteral("heslo"))));
        QCOMPARE(settings.webshareUsername(), QString());
    }

    // A global key written by another user of the preference store is
    // announced as well.
    void globalKeyChangedInTheStoreIsAnnounced()
    {
        wait(m_settings->init());
        QSignalSpy spy(m_settings.get(), &SettingsService::welcomeVerifiedChanged);
        m_store->setBool(QStringLiteral("welcome_verified"), true);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(m_settings->welcomeVerified(), true);
    }

    void corruptProfileFileReadsEmpty()
    {
        const QString folder = m_dir + QStringLiteral("/bob");
        QDir().mkpath(folder);
        QFile f(folder + QStringLiteral("/settings.json"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{\"ui_scale\": 2.");
        f.close();
        wait(m_settings->switchProfile(folder));
        QCOMPARE(m_settings->uiScale(), 1.0);
        wait(m_settings->setAutoUiScale(false));
        QCOMPARE(profileFile(folder).value(QStringLiteral("auto_ui_scale")).toBool(true), false);
    }

    void subtitleStyleEncodings()
    {
        const QString folder = m_dir + QStringLiteral("/carol");
        wait(m_settings->switchProfile(folder));
        QSignalSpy styleSpy(m_settings.get(), &SettingsService::subtitleStyleChanged);
        m_settings->setSubtitleTextAlign(SubtitleStyleConfig::Center);
        m_settings->setSubtitleFontWeight(500);
        m_settings->setSubtitleColor(0xFFFFFF00);
        m_settings->setSubtitleLineHeight(1.0);
        QCOMPARE(styleSpy.size(), 3); // centre was already the alignment
        QCOMPARE(m_settings->subtitleStyleConfig().fontWeight, 500);
        const QJsonObject stored = profileFile(folder);
        QCOMPARE(stored.value(QStringLiteral("subtitle_text_align")).toInteger(), 1);
        QCOMPARE(stored.value(QStringLiteral("subtitle_font_weight")).toInteger(), -1);
        QCOMPARE(stored.value(QStringLiteral("subtitle_color")).toInteger(), 0xFFFFFF00LL);

        // Reset only changes the live value; the stored style returns on the next load.
        m_settings->resetSubtitleStyleConfig();
        QCOMPARE(m_settings->subtitleStyleConfig(), SubtitleStyleConfig{});
        wait(m_settings->switchProfile(folder));
        QCOMPARE(m_settings->subtitleStyleConfig().fontWeight, 400); // -1 clamps to normal
        QCOMPARE(m_settings->subtitleStyleConfig().color, 0xFFFFFF00u);
        QCOMPARE(m_settings->subtitleStyleConfig().height, 1.0);
    }

    void indexClamping_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("align");
        QTest::addColumn<int>("weight");
        QTest::newRow("7 clamps to the last") << 7 << int(SubtitleStyleConfig::Right) << 900;
        QTest::newRow("-1 clamps to the first") << -1 << int(SubtitleStyleConfig::Left) << 400;
        QTest::newRow("1 is the middle") << 1 << int(SubtitleStyleConfig::Center) << 700;
    }

    void indexClamping()
    {
        QFETCH(int, stored);
        QFETCH(int, align);
        QFETCH(int, weight);
        m_store->setInt(QStringLiteral("subtitle_text_align"), stored);
        m_store->setInt(QStringLiteral("subtitle_font_weight"), stored);
        wait(m_settings->init());
        QCOMPARE(m_settings->subtitleStyleConfig().textAlign, align);
        QCOMPARE(m_settings->subtitleStyleConfig().fontWeight, weight);
    }

    void unknownProviderFallsBackToWebshare()
    {
        m_store->setString(QStringLiteral("active_provider"), QStringLiteral("foo"));
        wait(m_settings->init());
        QCOMPARE(m_settings->activeProvider(), StorageProvider::Webshare);
    }

    void liveTvSourcesInBothEncodings()
    {
        wait(m_settings->init());
        const QJsonArray sources{QJsonObject{{QStringLiteral("id"), QStringLiteral("a")}, {QStringLiteral("name"), QStringLiteral("Doma")}}};
        wait(m_settings->setLiveTvSourcesJson(sources));
        QCOMPARE(m_store->getStringList(QStringLiteral("live_tv_sources"))->size(), 1);
        QCOMPARE(m_settings->liveTvSourcesJson(), sources);
        m_store->setStringList(QStringLiteral("live_tv_sources"), {QStringLiteral("{broken")});
        QVERIFY(m_settings->liveTvSourcesJson().isEmpty());

        const QString folder = m_dir + QStringLiteral("/dave");
        wait(m_settings->switchProfile(folder));
        wait(m_settings->setLiveTvSourcesJson(sources));
        QCOMPARE(profileFile(folder).value(QStringLiteral("live_tv_sources")).toArray(), sources);
        QCOMPARE(m_settings->liveTvSourcesJson(), sources);
    }

    void websharePasswordNeverInPlainStore()
    {
        wait(m_settings->init());
        wait(m_settings->setWebshareCredentials(QStringLiteral("pepa"), QStringLiteral("tajne-heslo")));
        QCOMPARE(m_settings->webshareUsername(), QStringLiteral("pepa"));
        QCOMPARE(wait(m_settings->getWebsharePassword()), QStringLiteral("tajne-heslo"));
        QFile f(m_store->filePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(!f.readAll().contains("tajne-heslo"));
    }
};

QTEST_GUILESS_MAIN(SettingsTest)
#include "tst_settings.moc"
