// Which renderer draws the interface, from what the computer offers.
#include "InterfaceRenderer.h"

#include <QtTest>

using lumovka::ui::InterfaceRenderer;
using lumovka::ui::RendererEnvironment;

// Runs chooseInterfaceRenderer over combinations of a Qt Quick backend name, a flag for forced
// software GL and a flag for a graphics device, and checks only whether the answer is the software
// renderer.
class InterfaceRendererTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void choice_data()
    {
        QTest::addColumn<QString>("quickBackend");
        QTest::addColumn<bool>("forcedSoftwareGl");
        QTest::addColumn<bool>("graphicsDevice");
        QTest::addColumn<bool>("software");
        QTest::newRow("graphics device") << QString() << false << true << false;
        QTest::newRow("no graphics device") << QString() << false << false << true;
        QTest::newRow("driver told to rasterise in software") << QString() << true << true << true;
        QTest::newRow("user asks for software on a GPU") << "software" << false << true << true;
        QTest::newRow("user asks for the default scene graph without a device") << "rhi" << false << false << false;
        // A backend name that is set decides alone: "opengl" expects false here although the
        // driver flag is on and no device exists.
        QTest::newRow("user's choice beats the driver setting") << "opengl" << true << false << false;
    }
    void choice()
    {
        QFETCH(QString, quickBackend);
        QFETCH(bool, forcedSoftwareGl);
        QFETCH(bool, graphicsDevice);
        QFETCH(bool, software);
        const RendererEnvironment env{quickBackend, forcedSoftwareGl, graphicsDevice};
        // Compared as a bool, so a row with false accepts whatever renderer is not Software.
        QCOMPARE(lumovka::ui::chooseInterfaceRenderer(env) == InterfaceRenderer::Software, software);
    }
};

QTEST_GUILESS_MAIN(InterfaceRendererTest)
#include "InterfaceRendererTest.moc"
