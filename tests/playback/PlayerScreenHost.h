#pragma once

// The player screen in a test window, opened the way the application opens
// it (a request, then the screen takes the focus), and closed with the wait
// until the engine and the tracker have stopped.
#include "MpvPlayer.h"
#include "PlaybackRequest.h"
#include "PlayerController.h"
#include "PlayerManager.h"
#include "PlayerProgressTracker.h"

#include <QQmlComponent>
#include <QQuickView>
#include <QtTest>
#include <memory>

class PlayerScreenHost
{
public:
    // A request for a file the user chose on this computer.
    static PlaybackRequest localFile(const QString &path, const QString &title)
    {
        PlaybackRequest r;
        r.url = path;
        r.title = title;
        r.localFile = true;
        return r;
    }

    PlayerController *open(QQuickView *view, const PlaybackRequest &request)
    {
        QQmlComponent component(view->engine());
        component.setData("import QtQuick\nimport Lumovka.Playback\nPlayerScreen { anchors.fill: parent }\n",
                          QUrl("qrc:/test/screen.qml"));
        if (!component.isReady())
            qFatal("%s", qPrintable(component.errorString()));
        screen.reset(qobject_cast<QQuickItem *>(
            component.createWithInitialProperties({{"request", QVariant::fromValue(request)}})));
        screen->setParentItem(view->contentItem());
        screen->forceActiveFocus();
        return screen->property("controller").value<PlayerController *>();
    }

    void close()
    {
        if (!screen)
            return;
        screen.reset();
        if (!PlayerManager::instance().isInitialized())
            return;
        MpvPlayer *p = PlayerManager::instance().player();
        QTRY_VERIFY_WITH_TIMEOUT(!p->fileLoaded(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!PlayerProgressTracker::instance().isTracking(), 5000);
    }

    std::unique_ptr<QQuickItem> screen;
};
