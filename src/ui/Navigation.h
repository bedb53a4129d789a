#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QSet>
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

    // An overlay route is shown as a modal layer above the page that opened
    // it: that page stays visible and keeps its state beneath, Back closes
    // the overlay.
    void setRoute(const QString &route, const QUrl &page, bool overlay = false);
    void clearRoutes() { m_routes.clear(); m_overlays.clear(); }
    Q_INVOKABLE bool isOverlay(const QString &route) const { return m_overlays.contains(route); }
    Q_INVOKABLE bool hasRoute(const QString &route) const { return m_routes.contains(route); }
    QUrl pageOf(const QString &route) const { return m_routes.value(route); }
    QStringList routes() const { return m_routes.keys(); }

    // Opens the route's page over the current one (fade-and-scale), or as an
    // overlay above it.
    Q_INVOKABLE bool open(const QString &route, const QVariantMap &properties = {});
    // Replaces the current page, so Back does not return to it. From an
    // overlay the overlay is closed and the route opens above its opener.
    Q_INVOKABLE bool replace(const QString &route, const QVariantMap &properties = {});
    // Makes the route's page the only one on the stack.
    Q_INVOKABLE bool reset(const QString &route, const QVariantMap &properties = {});
    // Closes the top overlay, or else the top page when one lies below it.
    Q_INVOKABLE bool back();
    Q_INVOKABLE bool canGoBack() const;
    // True while `page` is the page or overlay on top.
    Q_INVOKABLE bool isCurrent(QQuickItem *page) const;

Q_SIGNALS:
    void stackChanged();
    // A page or overlay was opened or closed.
    void pageChanged();

private:
    explicit Navigation(QObject *parent = nullptr);
    bool go(const char *method, const QString &route, const QVariantMap &properties);

    QHash<QString, QUrl> m_routes;
    QSet<QString> m_overlays;
    QPointer<QQuickItem> m_stack;
};
