#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// Directional and sequential focus traversal for keyboard and remote
// control. Focus targets are FocusableItems (items whose
// "lumovkaFocusable" property is true). Arrow keys move to the nearest
// target in that direction by on-screen geometry; Tab follows reading order,
// where an item marked "focusTraversalGroup" (a poster row) is walked as one
// unit in its own reading order before the next group; items inside an
// element with a positive "focusOrder" are visited by that number first.
class FocusNavigator : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(FocusNav)
    QML_SINGLETON
public:
    enum Direction { Left, Right, Up, Down };
    Q_ENUM(Direction)

    explicit FocusNavigator(QObject *parent = nullptr);

    // Moves the focus within scope; false when there is nowhere to go.
    Q_INVOKABLE bool move(QQuickItem *scope, int direction);
    Q_INVOKABLE bool tab(QQuickItem *scope, bool backward);
    // After the current frame, when the item is still focused and shown,
    // scrolls every enclosing flickable so the item sits in the middle
    // (250 ms, ease-out cubic).
    Q_INVOKABLE void centerInView(QQuickItem *item);
    // The focus target that holds the active focus within scope, or null.
    Q_INVOKABLE QQuickItem *currentTarget(QQuickItem *scope) const;
    // Gives the keys back once a dialog has closed: the dialog lets go of
    // the focus, so the scope around it no longer leads the keys into it,
    // and the focus goes to the control that opened it while that is still
    // shown and outside the dialog, else to `fallback`, else to the nearest
    // shown focus scope around the dialog (its page). Keys that another
    // shown control holds meanwhile stay there.
    Q_INVOKABLE void handBack(QQuickItem *dialog, QQuickItem *opener, QQuickItem *fallback = nullptr);

    static QList<QQuickItem *> targets(QQuickItem *scope);
    static QQuickItem *pickDirectional(const QRectF &from, const QList<QQuickItem *> &candidates, Direction dir,
                                       QQuickItem *exclude);

private:
    void scrollAncestors(QQuickItem *item);
};
