#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The one way screens move between full-screen pages. Pages are known by
// route name ("/home", "/profiles", ...); the shell fills in the route table
// and hands over its page stack. Opening a route nobody registered is a
// fault: it is logged as a warning tagged "[Navigation] " (which fails the
// interface tests) and the user is told that the part is not available.
class Navigation : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QQuickItem *stack READ stack WRITE setStack NOTIFY stackChanged)
public:
    static Navigation &instance();
    static Navigation *create(QQmlEngine *, QJSEngine *);

    QQuickItem *stack() const { return m_stack; }
    void setStack(QQuickItem *stack);

    void setRoute(const QString &route, const QUrl &page);
    void clearRoutes() { m_routes.clear(); }
    Q_INVOKABLE bool hasRoute(const QString &route) const { return m_routes.contains(route); }
    QUrl pageOf(const QString &route) const { return m_routes.value(route); }
    QStringList routes() const { return m_routes.keys(); }

    // Opens the route's page over the current one (fade-and-scale).
    Q_INVOKABLE bool open(const QString &route, const QVariantMap &properties = {});
    // Replaces the current page, so Back does not return to it.
    Q_INVOKABLE bool replace(const QString &route, const QVariantMap &properties = {});
    // Makes the route's page the only one on the stack.
    Q_INVOKABLE bool reset(const QString &route, const QVariantMap &properties = {});
    // Closes the top page when one lies below it.
    Q_INVOKABLE bool back();
    Q_INVOKABLE bool canGoBack() const;
    // True while `page` is the page on top.
    Q_INVOKABLE bool isCurrent(QQuickItem *page) const;

Q_SIGNALS:
    void stackChanged();

private:
    explicit Navigation(QObject *parent = nullptr);
    bool go(const char *method, const QString &route, const QVariantMap &properties);

    QHash<QString, QUrl> m_routes;
    QPointer<QQuickItem> m_stack;
};
