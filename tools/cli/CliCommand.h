#pragma once

#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <functional>

// A subcommand of lumovka-cli. Commands register themselves with
// LUMOVKA_CLI_COMMAND and print one JSON document on stdout; errors go to
// stderr with a non-zero exit code.
struct CliCommand
{
    QString name;    // first word after "lumovka-cli"
    QString usage;   // one line, shown by "lumovka-cli help"
    std::function<QCoro::Task<int>(QStringList args)> run; // args after the name
};

namespace CliRegistry {
bool add(CliCommand command);
const QList<CliCommand> &all();
}

namespace Cli {
// Prints the value as indented JSON followed by a line break; returns 0.
int printJson(const QJsonValue &value);
// Prints "lumovka-cli: <message>" on stderr; returns the exit code 1.
int fail(const QString &message);
}

#define LUMOVKA_CLI_COMMAND_CONCAT2(a, b) a##b
#define LUMOVKA_CLI_COMMAND_CONCAT(a, b) LUMOVKA_CLI_COMMAND_CONCAT2(a, b)
#define LUMOVKA_CLI_COMMAND(...) \
    static const bool LUMOVKA_CLI_COMMAND_CONCAT(lumovkaCliRegistered_, __LINE__) = CliRegistry::add(CliCommand{__VA_ARGS__});
