// lumovka-sandbox: local stand-ins for the remote services Lumovka talks to.
//
//   lumovka-sandbox [--port N] [--env-file FILE] [--media-dir DIR] [--demo]
//
// Binds to 127.0.0.1 only. Prints the base address and the environment the
// application needs to reach it; --env-file also writes that environment as
// shell assignments once every module is ready.
#include "SandboxServer.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QSaveFile>
#include <QTextStream>


int main(int argc, char **argv)
{
    // Images are drawn with QPainter/QSvgRenderer: no window is ever shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lumovka-sandbox"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local stand-ins for Lumovka's remote services"));
    parser.addHelpOption();
    QCommandLineOption portOpt(QStringLiteral("port"), QStringLiteral("TCP port (0 picks a free one)"), QStringLiteral("port"), QStringLiteral("0"));
    QCommandLineOption envOpt(QStringLiteral("env-file"), QStringLiteral("Write the application environment here"), QStringLiteral("file"));
    QCommandLineOption mediaOpt(QStringLiteral("media-dir"), QStringLiteral("Folder for generated media"), QStringLiteral("dir"));
    QCommandLineOption demoOpt(QStringLiteral("demo"), QStringLiteral("Demo mode (log-ins approve themselves)"));
    parser.addOptions({portOpt, envOpt, mediaOpt, demoOpt});
    parser.process(app);

    SandboxServer server;
    QString media = parser.value(mediaOpt);
    if (media.isEmpty())
        media = QDir::tempPath() + QStringLiteral("/lumovka-sandbox-media");
    QDir().mkpath(media);
    server.setMediaDir(QDir(media).absolutePath());
    server.setDemoMode(parser.isSet(demoOpt));
    if (!server.start(quint16(parser.value(portOpt).toUInt()))) {
        QTextStream(stderr) << "lumovka-sandbox: cannot listen on 127.0.0.1:" << parser.value(portOpt) << " (port in use?)\n";
        return 1;
    }

    auto modules = SandboxRegistry::createAll();
    QList<QPair<QString, QString>> env{{QStringLiteral("LUMOVKA_SANDBOX_BASE"), server.baseUrl()}};
    if (!server.tlsBaseUrl().isEmpty())
        env.append({QStringLiteral("LUMOVKA_SANDBOX_TLS_BASE"), server.tlsBaseUrl()});
    for (auto &module : modules) {
        module->install(server);
        env += module->environment(server.baseUrl());
    }

    QString text;
    for (const auto &kv : env)
        text += kv.first + QStringLiteral("='") + QString(kv.second).replace(QLatin1String("'"), QLatin1String("'\\''")) + QStringLiteral("'\n");
    QTextStream out(stdout);
    out << "lumovka-sandbox listening on " << server.baseUrl() << "\n" << text;
    out.flush();
    if (parser.isSet(envOpt)) {
        QSaveFile file(parser.value(envOpt));
        if (file.open(QIODevice::WriteOnly)) {
            file.write(text.toUtf8());
            file.commit();
        }
    }
    return app.exec();
}
