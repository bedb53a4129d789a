#pragma once

#include <QCoro/QCoroTask>
#include <exception>
#include <type_traits>

// Runs a task to its end on a nested event loop; an exception of the task is
// rethrown here (QCoro::waitFor would wait forever instead).
template <typename T>
T wait(QCoro::Task<T> task)
{
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        auto run = [&]() -> QCoro::Task<void> {
            try {
                co_await task;
            } catch (...) {
                error = std::current_exception();
            }
        };
        QCoro::waitFor(run());
        if (error)
            std::rethrow_exception(error);
    } else {
        auto run = [&]() -> QCoro::Task<T> {
            try {
                co_return co_await task;
            } catch (...) {
                error = std::current_exception();
            }
            co_return T{};
        };
        T result = QCoro::waitFor(run());
        if (error)
            std::rethrow_exception(error);
        return result;
    }
}
