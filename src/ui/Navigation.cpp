/*
 * Turns route names into calls on the page stack. go() looks up the route's page, calls the
 * stack's function named by its caller, and counts the opening as done only when that call returns
 * an object. open(), replace() and reset() differ just in the function name they hand to go(). The
 * routes and the stack must therefore be set before the first opening; until then it returns false
 * with a warning.
 */
#include "Navigation.h"

#include "UiKit.h"

#include <QDebug>
#include <QJSEngine>

Navigation::Navigation(QObject *parent) : QObject(parent) {}

Navigation &Navigation::instance()
{
    static Navigation *navigation = new Navigation;
    return *navigation;
}

Navigation *Navigation::create(QQmlEngine *, QJSEngine *)
{
    // One table and one stack for the process; engines never own it.
    Navigation *navigation = &instance();
    QJSEngine::setObjectOwnership(navigation, QJSEngine::CppOwnership);
    return navigation;
}

void Navigation::setStack(QQuickItem *stack)
{
    if (m_stack == stack)
        return;
    m_stack = stack;
    Q_EMIT stackChanged();
}

void Navigation::setRoute(const QString &route, const QUrl &page, bool overlay)
{
    m_routes.insert(route, page);
    // The last registration decides: repeating a route without the flag makes it an ordinary page
    // again.
    if (overlay)
        m_overlays.insert(route);
    else
        m_overlays.remove(route);
}

bool Navigation::go(const char *method, const QString &route, const QVariantMap &properties)
{
    const auto page = m_routes.constFind(route);
    if (page == m_routes.constEnd()) {
        qWarning().noquote() << "[Navigation] Unknown route: " + route;
        UiKit::instance().showMessage(QStringLiteral("Tato část aplikace zatím není k dispozici."));
        return false;
    }
    // The QPointer also reads as null once the stack item has been destroyed.
    if (!m_stack) {
        qWarning().noquote() << "[Navigation] No page stack for route: " + route;
        return false;
    }
    QVariant opened;
    // Untyped QML functions take and return QVariant, so both arguments are wrapped. The name is
    // resolved at run time, so renaming the function in the stack breaks this without a compile
    // error.
    QMetaObject::invokeMethod(m_stack, method, Q_RETURN_ARG(QVariant, opened), Q_ARG(QVariant, QVariant(*page)),
                              Q_ARG(QVariant, QVariant(properties)));
    // A call that could not be made leaves `opened` empty and ends here too.
    if (!opened.value<QObject *>()) {
        qWarning().noquote() << "[Navigation] The page of route " + route + " could not be created";
        return false;
    }
    Q_EMIT pageChanged();
    return true;
}

bool Navigation::open(const QString &route, const QVariantMap &properties)
{
    return go(isOverlay(route) ? "pushOverlay" : "pushPage", route, properties);
}
bool Navigation::replace(const QString &route, const QVariantMap &properties)
{
    return go(isOverlay(route) ? "replaceWithOverlay" : "replacePage", route, properties);
}
bool Navigation::reset(const QString &route, const QVariantMap &properties) { return go("resetTo", route, properties); }

bool Navigation::canGoBack() const
{
    // With no overlay, depth 1 gives false and depth 2 gives true; one overlay is enough at depth
    // 1.
    return m_stack && (m_stack->property("overlayCount").toInt() > 0 || m_stack->property("depth").toInt() > 1);
}

bool Navigation::back()
{
    if (!canGoBack())
        return false;
    QVariant popped;
    QMetaObject::invokeMethod(m_stack, "popPage", Q_RETURN_ARG(QVariant, popped));
    Q_EMIT pageChanged();
    return true;
}

bool Navigation::isCurrent(QQuickItem *page) const
{
    return page && m_stack && m_stack->property("topItem").value<QQuickItem *>() == page;
}
