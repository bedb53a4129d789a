#pragma once

// Two conventions for coroutines started from the event loop.
//
// Fire and forget: a task nobody awaits is started with fireAndForget(), so an
// exception that escapes it is written to the log with the caller's tag
// instead of vanishing.
//
// Continue only while the owner lives: a coroutine that works for a QObject
// (a screen controller, a card) receives the owner as QPointer and checks it
// after every co_await; startForOwner() builds that pointer and starts the
// body as a fire-and-forget task.
//
//     startForOwner(this, "DeviceLogin", [](QPointer<DeviceLogin> self) -> QCoro::Task<> {
//         const auto reply = co_await service.fetch();
//         if (!self)
//             co_return;
//         self->apply(reply);
//     });
#include <QCoro/QCoroTask>
#include <QDebug>
#include <QPointer>
#include <QString>

#include <exception>
#include <utility>

// The log line reads "[tag] what: error" ("Task failed" unless said).
template <typename T>
void fireAndForget(QCoro::Task<T> task, const char *tag, const char *what = "Task failed")
{
    [](QCoro::Task<T> running, QString prefix) -> QCoro::Task<> {
        try {
            co_await std::move(running);
        } catch (const std::exception &e) {
            qWarning().noquote() << prefix + QStringLiteral(": ") + QString::fromUtf8(e.what());
        } catch (...) {
            qWarning().noquote() << prefix + QStringLiteral(" with an unknown error");
        }
    }(std::move(task), QStringLiteral("[%1] %2").arg(QString::fromLatin1(tag), QString::fromLatin1(what)));
}

template <typename Owner, typename Body>
void startForOwner(Owner *owner, const char *tag, Body &&body)
{
    fireAndForget(std::forward<Body>(body)(QPointer<Owner>(owner)), tag);
}
