#pragma once

#include <QString>
#include <functional>

// The process-wide log file. Every console line (qDebug/qInfo/qWarning/...)
// is appended at INFO through Qt's message handler; fatal and critical
// messages and uncaught errors go in at ERROR.
class AppLogger
{
public:
    // Installs the message handler and the terminate handler, then runs body.
    // An exception escaping body is logged as "Uncaught zone error" and
    // rethrown to the caller.
    static int bootstrap(const std::function<int()> &body);

    // Opens the log (creating the folder, rotating at 5 MiB) and writes the
    // session banner. Idempotent.
    static void init();

    static void info(const QString &message);
    static void error(const QString &message, const QString &error = {}, const QString &stack = {});

    static QString logDir();
    static QString logFilePath();
    static bool isInitialized();

    // Exposed for tests.
    static QString resolveLogDirectory();
    static void maybeRotate();
    static QString timestamp();
    static void resetForTests();

private:
    static void write(const QString &level, const QString &message, const QString &error, const QString &stack);
};
