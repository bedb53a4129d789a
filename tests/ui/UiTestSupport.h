#pragma once

// A real application window for interface tests: loads the root component,
// finds items by objectName in the visual tree, sends keys and keeps
// screenshots in <build>/test-artifacts/ui.
#include "ProfileService.h"
#include "UiEngine.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

namespace uitest {

inline QString artefactDir()
{
    const QString dir = qEnvironmentVariable("LUMOVKA_BUILD_DIR", QDir::tempPath()) + "/test-artifacts/ui";
    QDir().mkpath(dir);
    return dir;
}

inline QQuickItem *findIn(QQuickItem *root, const QString &name)
{
    if (root->objectName() == name)
        return root;
    const auto children = root->childItems();
    for (QQuickItem *child : children)
        if (QQuickItem *hit = findIn(child, name))
            return hit;
    return nullptr;
}

// Profiles as the profile service stores them; the first has an empty name.
inline void writeProfiles(int count)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i) {
        list.append(QJsonObject{{"id", QStringLiteral("id-%1").arg(i)},
                                {"name", i == 0 ? QString() : QStringLiteral("Divák %1").arg(i)},
                                {"avatarUrl", QJsonValue::Null},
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

class Window
{
public:
    void load(const QString &firstScreen, const QString &error = {})
    {
        engine = std::make_unique<QQmlApplicationEngine>();
        lumovka::ui::prepareEngine(*engine);
        engine->setInitialProperties({{"firstScreen", firstScreen}, {"startupError", error}});
        engine->load(lumovka::ui::mainUrl());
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

} // namespace uitest
