// The video surface with hardware acceleration asked for, drawn upright and
// in colour by the scene graph this build of the test is made for:
//  - OpenGL: libmpv's OpenGL renderer drawing into a framebuffer on the
//    scene graph's own context;
//  - the software scene graph (a computer without a graphics device): the
//    software surface instead, its frames laid out the way that renderer
//    takes them without converting.
#include "MpvPlayer.h"
#include "PlayerManager.h"
#include "SettingsService.h"
#include "TestMedia.h"

#include <QCoro/QCoroTask>
#include <QQuickView>
#include <QSignalSpy>
#include <QtTest>

class VideoSurfaceTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rendersInColour()
    {
        TestMedia::useSilentAudio();
        const QString clip = TestMedia::chapteredClip();
        QVERIFY(!clip.isEmpty());
        auto &settings = SettingsService::instance();
        QCoro::waitFor(settings.init());
        QCoro::waitFor(settings.setHardwareAcceleration(true));
        QCoro::waitFor(settings.setRenderDriver("gpu"));

#ifdef SOFTWARE_SCENE_GRAPH
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        const bool hardware = false;
#else
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
        const bool hardware = true;
#endif
        QQuickView view;
        view.setColor(Qt::black);
        view.resize(320, 180);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        auto &pm = PlayerManager::instance();
        QCoro::waitFor(pm.ensureInitialized());
        QCOMPARE(pm.hardwareSurface(), hardware);
        QQuickItem *surface = pm.controller();
        surface->setParentItem(view.contentItem());
        surface->setSize(QSizeF(320, 180));
        MpvPlayer *p = pm.player();
        QTRY_VERIFY_WITH_TIMEOUT(p->renderContextReady(), 5000);
        QCoro::waitFor(p->open(clip));
        QTRY_VERIFY_WITH_TIMEOUT(p->position() > 0.3, 8000);
        QCoro::waitFor(p->pause());
        QTest::qWait(200);
        const QImage frame = view.grabWindow();
        frame.save(QDir::tempPath() + (hardware ? "/gl-frame.png" : "/software-frame.png"));
        // testsrc2: the timecode box is at the top left (dark), the colour
        // bars below it; red is the first bar on the left. A diagonal band of
        // other colours sweeps over the bars as the clip plays, so most of a
        // column down the red bar is red wherever playback stopped (with the
        // channels swapped, none of it is).
        int red = 0, samples = 0;
        QString seen;
        for (int y = 60; y < 176; y += 5, ++samples) {
            const QColor c = frame.pixelColor(20, y);
            if (c.red() > 150 && c.green() < 100 && c.blue() < 100)
                ++red;
            seen += c.name() + QLatin1Char(' ');
        }
        QVERIFY2(red * 10 >= samples * 6, qPrintable(seen));
        const QColor topLeft = frame.pixelColor(30, 10);
        QVERIFY2(topLeft.value() < 140, qPrintable(topLeft.name()));
        pm.shutdown();
    }
};

QTEST_MAIN(VideoSurfaceTest)
#include "tst_video_surface_colours.moc"
