#pragma once

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <memory>

class QQmlApplicationEngine;
#include <QQuickWindow>

// The application's start-up order: log, player engine, window (hidden),
// settings, profiles, first screen (the window shown with it); the presence
// once that screen is on show.
class Startup : public QObject
{
    Q_OBJECT
public:
    explicit Startup(QQmlApplicationEngine &engine, QObject *parent = nullptr);
    ~Startup() override;

    // Runs every step in order. A failing step is logged and shown in the
    // window instead of leaving a blank full-screen window.
    QCoro::Task<void> run();

    QQuickWindow *window() const { return m_window; }

Q_SIGNALS:
    // The main window exists and is shown (once).
    void windowShown(QQuickWindow *window);
    // The first screen (or the start-up error) is on screen, ready for
    // input (once): what the first screen does not need starts here.
    void firstScreenShown(QQuickWindow *window);

private:
    // The main window, hidden until its first screen is set.
    void createWindow();
    void showWindow();
    void watchFirstScreen();
    QCoro::Task<void> connectPresence();
    void showError(const QString &message);

    QQmlApplicationEngine &m_engine;
    void settle();

    QPointer<QQuickWindow> m_window;
    bool m_settled = false;
    bool m_shown = false;
};
