#pragma once

// A real application window for interface tests: loads the root component,
// finds items by objectName in the visual tree, sends keys and keeps
// screenshots in <build>/test-artifacts/ui. A page opened through a route
// nobody registered ("[Navigation] " warnings) fails the running test.
#include "AppWiring.h"
#include "Navigation.h"
#include "ProfileService.h"
#include "SettingsService.h"
#include "ShellEngine.h"

#include <QCoro/QCoroTask>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QtTest>

#include <memory>
#include <optional>

namespace uitest {

inline QString artefactDir()
{
    const QString dir = qEnvironmentVariable("LUMOVKA_BUILD_DIR", QDir::tempPath()) + "/test-artifacts/ui";
    QDir().mkpath(dir);
    return dir;
}

// Items by objectName in the visual tree; the web view's own items (built
// without run-time type information) are not entered.
inline QQuickItem *findIn(QQuickItem *root, const QString &name)
{
    if (root->objectName() == name)
        return root;
    if (root->property("lumovkaForeignContent").toBool())
        return nullptr;
    const auto children = root->childItems();
    for (QQuickItem *child : children)
        if (QQuickItem *hit = findIn(child, name))
            return hit;
    return nullptr;
}

// POSTs to one of the sandbox's admin routes ("/admin/trakt/approve", ...);
// the reply's JSON, none when the call failed.
inline std::optional<QJsonObject> sandboxAdminReply(const QString &path, const QJsonObject &body = {})
{
    QNetworkAccessManager nam;
    QNetworkRequest request(QUrl(qEnvironmentVariable("LUMOVKA_SANDBOX_BASE") + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    std::unique_ptr<QNetworkReply> reply(nam.post(request, QJsonDocument(body).toJson()));
    QSignalSpy done(reply.get(), &QNetworkReply::finished);
    if (!done.wait(5000) || reply->error() != QNetworkReply::NoError)
        return std::nullopt;
    return QJsonDocument::fromJson(reply->readAll()).object();
}

inline bool sandboxAdmin(const QString &path, const QJsonObject &body = {})
{
    return sandboxAdminReply(path, body).has_value();
}

// The requests the sandbox received whose path matches the pattern.
inline QJsonArray sandboxRequests(const QString &pathPattern)
{
    QNetworkAccessManager nam;
    QUrl url(qEnvironmentVariable("LUMOVKA_SANDBOX_BASE") + "/admin/requests");
    url.setQuery(QStringLiteral("path=") + QString::fromUtf8(QUrl::toPercentEncoding(pathPattern)));
    std::unique_ptr<QNetworkReply> reply(nam.get(QNetworkRequest(url)));
    QSignalSpy done(reply.get(), &QNetworkReply::finished);
    done.wait(5000);
    return QJsonDocument::fromJson(reply->readAll()).array();
}

// Profiles as the profile service stores them; the first has an empty name,
// the second has `avatar` as its picture when one is given.
inline void writeProfiles(int count, const QString &avatar = {})
{
    QJsonArray list;
    for (int i = 0; i < count; ++i) {
        list.append(QJsonObject{{"id", QStringLiteral("id-%1").arg(i)},
                                {"name", i == 0 ? QString() : QStringLiteral("Divák %1").arg(i)},
                                {"avatarUrl", i == 1 && !avatar.isEmpty() ? QJsonValue(avatar) : QJsonValue(QJsonValue::Null)},
                                {"isKids", false},
                                {"createdAt", "2026-01-01T10:00:00"},
                                {"traktAccessToken", QJsonValue::Null},
                                {"traktRefreshToken", QJsonValue::Null},
                                {"traktUsername", QStringLiteral("user%1").arg(i)}});
    }
    QFile f(ProfileService::instance().profilesFilePath());
    QDir().mkpath(QFileInfo(f).absolutePath());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QJsonDocument(list).toJson());
}

// Makes navigation faults fail the running test function; called again by
// every window load because the rule ends with each test function.
inline void failOnNavigationErrors()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^\\[Navigation\\] ")));
}

// Opens a route and waits until the page transition has finished.
inline bool openRoute(QObject *stack, const QString &route, const QVariantMap &properties = {})
{
    if (!Navigation::instance().open(route, properties))
        return false;
    return QTest::qWaitFor([&] { return !stack->property("busy").toBool(); }, 5000);
}

class Window
{
public:
    // `firstScreen`: a route ("/profiles") or a bare name ("profiles");
    // empty to leave the stack empty as start-up does at first.
    void load(const QString &firstScreen, const QString &error = {})
    {
        failOnNavigationErrors();
        engine = std::make_unique<QQmlApplicationEngine>();
        lumovka::shell::prepareEngine(*engine);
        const QString route = firstScreen.isEmpty() || firstScreen.startsWith(QLatin1Char('/'))
                                  ? firstScreen
                                  : QLatin1Char('/') + firstScreen;
        engine->setInitialProperties({{"firstScreen", route}, {"startupError", error}});
        engine->load(lumovka::shell::mainUrl());
        QVERIFY(!engine->rootObjects().isEmpty());
        window = qobject_cast<QQuickWindow *>(engine->rootObjects().first());
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
    }
    void reset()
    {
        engine.reset();
        window = nullptr;
    }

    QObject *navigator() const { return window->property("navigator").value<QObject *>(); }
    QQuickItem *top() const { return navigator()->property("currentItem").value<QQuickItem *>(); }
    QString topName() const { return top() ? top()->objectName() : QString(); }
    // What the user sees on top: an open overlay (dialog route), else the top page.
    QString topmostName() const
    {
        const auto *item = navigator()->property("topItem").value<QQuickItem *>();
        return item ? item->objectName() : QString();
    }
    int depth() const { return navigator()->property("depth").toInt(); }
    bool busy() const { return navigator()->property("busy").toBool(); }
    QQuickItem *find(const QString &name) const { return findIn(window->contentItem(), name); }
    // The FocusableItem that holds the keyboard focus.
    QQuickItem *focused() const
    {
        for (QQuickItem *i = window->activeFocusItem(); i; i = i->parentItem())
            if (i->property("lumovkaFocusable").toBool())
                return i;
        return nullptr;
    }
    QString focusedName() const { return focused() ? focused()->objectName() : QString(); }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) const
    {
        QTest::keyClick(window, k, mods);
        QTest::qWait(30);
    }
    void shot(const QString &name) const
    {
        QTest::qWait(450);
        window->grabWindow().save(artefactDir() + "/" + name + ".png");
    }

    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;
};

// The services as the application wires them, against the sandbox, whose
// device login polls every second.
inline bool prepareSandboxServices()
{
    AppWiring::wire();
    QCoro::waitFor(SettingsService::instance().init());
    return sandboxAdmin("/admin/trakt/device-settings", {{"interval", 1}, {"expires_in", 120}});
}

inline void closeAndClearFaults(Window &w)
{
    w.reset();
    sandboxAdmin("/admin/fault/clear");
}

} // namespace uitest
