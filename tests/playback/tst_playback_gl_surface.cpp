// The hardware-accelerated surface: libmpv's OpenGL renderer drawing into a
// framebuffer on the scene graph's own context, upright and in colour.
#include "MpvPlayer.h"
#include "PlayerManager.h"
#include "SettingsService.h"
#include "TestMedia.h"

#include <QCoro/QCoroTask>
#include <QQuickView>
#include <QSignalSpy>
#include <QtTest>

class GlSurfaceTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rendersThroughOpenGl()
    {
        TestMedia::useSilentAudio();
        const QString clip = TestMedia::chapteredClip();
        QVERIFY(!clip.isEmpty());
        auto &settings = SettingsService::instance();
        QCoro::waitFor(settings.init());
        QCoro::waitFor(settings.setHardwareAcceleration(true));
        QCoro::waitFor(settings.setRenderDriver("gpu"));

        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
        QQuickView view;
        view.setColor(Qt::black);
        view.resize(320, 180);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        auto &pm = PlayerManager::instance();
        QCoro::waitFor(pm.ensureInitialized());
        QVERIFY(pm.hardwareSurface());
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
        frame.save(QDir::tempPath() + "/gl-frame.png");
        // testsrc2: the timecode box is at the top left (dark), the colour
        // bars below it; red is the first bar on the left.
        const QColor bar = frame.pixelColor(20, 120);
        QVERIFY2(bar.red() > 150 && bar.green() < 100, qPrintable(bar.name()));
        const QColor topLeft = frame.pixelColor(30, 10);
        QVERIFY2(topLeft.value() < 140, qPrintable(topLeft.name()));
        pm.shutdown();
    }
};

QTEST_MAIN(GlSurfaceTest)
#include "tst_playback_gl_surface.moc"
