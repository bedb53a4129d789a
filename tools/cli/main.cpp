// lumovka-cli: scripted access to Lumovka's services. Each command prints one
// JSON document on stdout; errors go to stderr with a non-zero exit code.
#include "AppLogger.h"
#include "CliCommand.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <QTimer>

#include <clocale>
#include <cstdio>

namespace CliRegistry {

// Keeps the list of commands, finds the one named on the command line and runs it on a Qt event
// loop. The list fills through CliRegistry::add() before main() searches it. A command reports
// through Cli::printJson() or Cli::fail(), whose return values become the exit code, and
// runCommand() ends the loop once the command has finished.
static QList<CliCommand> &commands()
{
    // Built on first use, so commands can register during static initialisation in whatever order
    // the files come.
    static QList<CliCommand> list;
    return list;
}

bool add(CliCommand command)
{
    commands().append(std::move(command));
    return true;
}

const QList<CliCommand> &all()
{
    return commands();
}

} // namespace CliRegistry

namespace Cli {

int printJson(const QJsonValue &value)
{
    QByteArray text;
    if (value.isArray())
        text = QJsonDocument(value.toArray()).toJson(QJsonDocument::Indented);
    else if (value.isObject())
        text = QJsonDocument(value.toObject()).toJson(QJsonDocument::Indented);
    else
        text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1) + "\n";
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
    return 0;
}

int fail(const QString &message)
{
    QTextStream(stderr) << "lumovka-cli: " << message << "\n";
    return 1;
}

} // namespace Cli

static void usage()
{
    QTextStream err(stderr);
    err << "usage: lumovka-cli COMMAND [ARGS...]\n\ncommands:\n";
    for (const CliCommand &c : CliRegistry::all())
        err << "  " << c.usage << "\n";
}

// Exceptions are caught here so that the loop is still told to quit. exitCode points into main(),
// which stays in exec() until then.
static QCoro::Task<void> runCommand(const CliCommand *command, QStringList args, int *exitCode)
{
    try {
        *exitCode = co_await command->run(args);
    } catch (const std::exception &e) {
        *exitCode = Cli::fail(QString::fromUtf8(e.what()));
    }
    QCoreApplication::exit(*exitCode);
}

int main(int argc, char **argv)
{
    // Console lines of the services go to stderr (and the log); stdout carries
    // only the JSON result.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &msg) {
        AppLogger::info(msg);
        if (qEnvironmentVariableIsSet("LUMOVKA_CLI_VERBOSE"))
            std::fprintf(stderr, "%s\n", qPrintable(msg));
    });
    // Copied before the application object exists, because Qt may remove options of its own from
    // argv.
    QStringList raw;
    for (int i = 0; i < argc; ++i)
        raw << QString::fromLocal8Bit(argv[i]);
    const QString name = raw.value(1);
    const CliCommand *command = nullptr;
    for (const CliCommand &c : CliRegistry::all()) {
        if (c.name == name)
            command = &c;
    }
    if (!command) {
        usage();
        // Asking for help, or giving no command, is a success; an unknown command gives 2, apart
        // from the 1 of Cli::fail().
        return name.isEmpty() || name == QLatin1String("help") || name == QLatin1String("--help") ? 0 : 2;
    }
    // Some commands (play) need a GUI application; the rest run headless.
    std::unique_ptr<QCoreApplication> app;
    if (name == QLatin1String("play"))
        app = std::make_unique<QGuiApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lumovka"));
    // Has to follow the application object, whose constructor may set the locale from the
    // environment on Unix. It keeps the point as decimal separator in C functions.
    std::setlocale(LC_NUMERIC, "C");
    AppLogger::init();
    int exitCode = 0;
    // Deferred until exec() is running, since an exit() called before the loop starts has no
    // effect.
    QTimer::singleShot(0, [&] { runCommand(command, raw.mid(2), &exitCode); });
    const int rc = app->exec();
    return rc != 0 ? rc : exitCode;
}
