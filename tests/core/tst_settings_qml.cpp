/*
 * Checks both directions between QML and the settings service. One QML object is bound to
 * `Settings` and built once in initTestCase; read() looks at its bound properties and call() runs
 * its setter functions through the meta-object system. The two tests share the process-wide
 * service and must run in their declared order. The second expects the provider chosen by the
 * first and spoils the settings file of the profile the first switched to.
 */
#include "SettingsService.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>

#include <memory>

#include "TestSupport.h"

using TestSupport::wait;

// The QML `Settings` singleton over the shared settings service.
class SettingsQmlTest : public QObject
{
    Q_OBJECT

    QQmlEngine m_engine;
    // Declared after the engine, so it is destroyed first and its bindings never outlive the
    // engine that evaluates them.
    std::unique_ptr<QObject> m_item;

    QVariant read(const char *name) const { return m_item->property(name); }

    // Functions written in QML without types take and return QVariant, so both the argument and
    // the result must be passed as QVariant for the lookup to match.
    QVariant call(const char *function, const QVariant &argument)
    {
        QVariant result;
        const bool invoked = QMetaObject::invokeMethod(m_item.get(), function, Q_RETURN_ARG(QVariant, result),
                                                       Q_ARG(QVariant, argument));
        // An unknown function leaves the result invalid, and toBool() turns that into false, just
        // like a refused setter. The warning tells the two apart.
        if (!invoked)
            qWarning() << "no function" << function;
        return result;
    }

private Q_SLOTS:
    void initTestCase()
    {
        wait(SettingsService::instance().init());
        m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&m_engine);
        component.setData(R"(
            import QtQuick
            import Lumovka.Ui
            QtObject {
                property real scale: Settings.uiScale
                property int buffer: Settings.bufferSize
                property bool debug: Settings.debugMode
                property color subtitleColor: Settings.subtitleColor
                property real subtitleFontSize: Settings.subtitleFontSize
                property string provider: Settings.activeProvider
                property int subtitleSize: Settings.subtitleSize
                function setBuffer(v) { return Settings.setBufferSize(v) }
                function setProvider(v) { return Settings.setActiveProvider(v) }
                function setColor(v) { return Settings.setSubtitleColor(v) }
            })",
                          QUrl(QStringLiteral("qrc:/settings-test.qml")));
        // create() gives null when the QML has errors. Failing here makes Qt Test skip the test
        // functions, so read() and call() can use the object unchecked.
        m_item.reset(component.create());
        QVERIFY2(m_item, qPrintable(component.errorString()));
    }

    void propertiesFollowTheService()
    {
        SettingsService &settings = SettingsService::instance();
        QCOMPARE(read("scale").toDouble(), 1.0);
        QCOMPARE(read("provider").toString(), QStringLiteral("webshare"));
        QCOMPARE(read("subtitleColor").value<QColor>(), QColor(Qt::white));

        QVERIFY(wait(settings.setUiScale(1.25)));
        QVERIFY(wait(settings.setDebugMode(true)));
        QVERIFY(wait(settings.setActiveProvider(StorageProvider::Prehrajto)));
        // The value is ARGB: alpha 0x80, full red, no green or blue. The comparison below uses
        // fromRgba() because QColor's plain QRgb constructor would drop the alpha.
        QVERIFY(settings.setSubtitleColor(0x80FF0000u));
        QVERIFY(settings.setSubtitleFontSize(31.5));
        QCOMPARE(read("scale").toDouble(), 1.25);
        QCOMPARE(read("debug").toBool(), true);
        QCOMPARE(read("provider").toString(), QStringLiteral("prehrajto"));
        QCOMPARE(read("subtitleColor").value<QColor>(), QColor::fromRgba(0x80FF0000u));
        QCOMPARE(read("subtitleFontSize").toDouble(), 31.5);

        // A profile whose file holds other values: the switch reaches QML too.
        const QString folder = QDir::tempPath() + QStringLiteral("/qml-profile");
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/settings.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"ui_scale": 0.9, "buffer_size": 512, "subtitle_size": 3})");
        // Closing flushes the buffered text, so the whole file is on disk before the switch reads
        // it.
        file.close();
        wait(settings.switchProfile(folder));
        QCOMPARE(read("scale").toDouble(), 0.9);
        QCOMPARE(read("buffer").toInt(), 512);
        QCOMPARE(read("subtitleSize").toInt(), 3);
        // The new file names no font size, so the 31.5 set above must not carry over from the
        // previous profile.
        QCOMPARE(read("subtitleFontSize").toDouble(), 22.0);
        QCOMPARE(read("debug").toBool(), true); // global
    }

    void settersGiveTheOutcome()
    {
        SettingsService &settings = SettingsService::instance();
        QCOMPARE(call("setBuffer", 1024).toBool(), true);
        QCOMPARE(settings.bufferSize(), 1024);
        QCOMPARE(read("buffer").toInt(), 1024);

        // An unknown provider name is refused and leaves the earlier choice in place.
        QCOMPARE(call("setProvider", QStringLiteral("foo")).toBool(), false);
        QCOMPARE(settings.activeProvider(), StorageProvider::Prehrajto);
        QCOMPARE(call("setProvider", QStringLiteral("webshare")).toBool(), true);
        QCOMPARE(read("provider").toString(), QStringLiteral("webshare"));
        QCOMPARE(call("setColor", QStringLiteral("#ff00ff00")).toBool(), true);
        QCOMPARE(settings.subtitleColor(), 0xFF00FF00u);

        // The profile file cannot be replaced any more: QML hears about it.
        const QString path = settings.profileSettingsPath();
        QVERIFY(!path.isEmpty());
        QVERIFY(QFile::remove(path));
        // A folder with a child now stands at the file's path, so no file can be written there or
        // renamed onto it, whatever the permissions.
        QVERIFY(QDir().mkpath(path + QStringLiteral("/x")));
        QCOMPARE(call("setBuffer", 64).toBool(), false);
        // A failed save must also leave the value alone: still 1024, not 64.
        QCOMPARE(read("buffer").toInt(), 1024);
    }
};

QTEST_MAIN(SettingsQmlTest)
#include "tst_settings_qml.moc"
