#pragma once

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QStringList>
#include <QtGlobal>
#include <exception>
#include <optional>

// Runs a task to completion in a nested event loop and returns its result.
// Unlike QCoro::waitFor, an exception thrown by the task is rethrown here
// instead of leaving the loop running forever.
namespace TestSupport {

template <typename T>
T wait(QCoro::Task<T> task)
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    auto runner = [&]() -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await task;
                result = true;
            } else {
                result = co_await task;
            }
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = runner();
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

// Log capture: while started, every log line is kept (and still passed on
// to the handler that was installed before).
namespace LogCapture {
inline QStringList &lines()
{
    static QStringList captured;
    return captured;
}
inline QtMessageHandler &previous()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}
inline void start()
{
    previous() = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &message) {
        lines() << message;
        if (previous())
            previous()(type, context, message);
    });
}
inline void stop()
{
    qInstallMessageHandler(previous());
}
} // namespace LogCapture

} // namespace TestSupport
