/*
 * Moves the keyboard focus through a tree of Quick items by gathering the targets below a scope
 * and choosing one by geometry. Arrow moves and Tab both rebuild that list on each call, so items
 * may come and go between key presses. Scrolling is a separate step that waits for a frame and
 * then animates the enclosing flickables. The object keeps no state of its own; a running scroll
 * is found again by its name on the flickable.
 */
#include "FocusNavigator.h"

#include <QEasingCurve>
#include <QPropertyAnimation>
#include <QQuickWindow>

#include <algorithm>
#include <limits>

namespace {
bool isTarget(QQuickItem *item)
{
    return item->property("lumovkaFocusable").toBool();
}

// An item whose children belong to an engine of their own (the web view):
// they are no focus targets, and they are built without run-time type
// information, so no member of theirs may be called through QQuickItem.
bool hasForeignContent(QQuickItem *item)
{
    return item->property("lumovkaForeignContent").toBool();
}

// A list or grid delegate that its view has not laid out: one still being
// made for the cache buffer, or one let go and waiting to be destroyed. It
// stands where it was made (often over the items in view) and is not drawn,
// so it is no target until the view places it. Headers and footers are
// children of the view's content too, but no delegates.
bool isUnplacedDelegate(QQuickItem *item)
{
    QQuickItem *content = item->parentItem();
    QQuickItem *view = content ? content->parentItem() : nullptr;
    // Delegates are direct children of the view's contentItem, so the grandparent must be a view
    // and the parent its content. The type is asked for by name because QQuickItemView is a
    // private class.
    if (!view || !view->inherits("QQuickItemView") || view->property("contentItem").value<QQuickItem *>() != content)
        return false;
    for (const char *name : {"headerItem", "footerItem", "highlightItem"})
        if (view->property(name).value<QQuickItem *>() == item)
            return false;
    if (item->width() <= 0 || item->height() <= 0)
        return false;
    QQuickItem *placed = nullptr;
    // Both itemAt and the delegate's x and y use content coordinates. If the view finds another
    // item at the centre, or none, this one is not laid out there.
    QMetaObject::invokeMethod(view, "itemAt", Q_RETURN_ARG(QQuickItem *, placed),
                              Q_ARG(qreal, item->x() + item->width() / 2), Q_ARG(qreal, item->y() + item->height() / 2));
    return placed != item;
}

void collect(QQuickItem *item, QList<QQuickItem *> &out)
{
    // A hidden, disabled or unplaced item takes its whole subtree out, not just itself.
    if (!item->isVisible() || !item->isEnabled() || isUnplacedDelegate(item))
        return;
    if (isTarget(item) && item->width() > 0 && item->height() > 0)
        out.append(item);
    // Tested after the item itself was added, so a web view can take the focus while its children
    // are left alone.
    if (hasForeignContent(item))
        return;
    const auto children = item->childItems();
    for (QQuickItem *child : children)
        collect(child, out);
}

QRectF sceneRect(QQuickItem *item)
{
    // Unscaled geometry, so a zoomed (focused) item does not look nearer.
    QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    // Only the item's own scale is divided out, around the centre; that of its ancestors stays. A
    // card 100 wide zoomed to 1.1 maps to 110 and comes back as 100.
    const double s = item->scale();
    if (s > 0 && s != 1.0) {
        const QPointF c = r.center();
        r.setSize(r.size() / s);
        r.moveCenter(c);
    }
    return r;
}

QQuickItem *groupOf(QQuickItem *item, QQuickItem *scope)
{
    for (QQuickItem *p = item->parentItem(); p && p != scope; p = p->parentItem()) {
        if (p->property("focusTraversalGroup").toBool())
            return p;
    }
    return nullptr;
}

// The order number of the nearest enclosing item that declares a positive
// "focusOrder" (an ordered traversal group's row), 0 when there is none.
int focusOrderOf(QQuickItem *item, QQuickItem *scope)
{
    // Unlike groupOf this begins at the item itself, so a target can carry its own number; zero
    // and negative numbers are passed over.
    for (QQuickItem *p = item; p && p != scope; p = p->parentItem()) {
        const int order = p->property("focusOrder").toInt();
        if (order > 0)
            return order;
    }
    return 0;
}

bool readingLess(const QRectF &a, const QRectF &b)
{
    if (qAbs(a.top() - b.top()) > 1.0)
        return a.top() < b.top();
    return a.left() < b.left();
}
} // namespace

FocusNavigator::FocusNavigator(QObject *parent) : QObject(parent) {}

QList<QQuickItem *> FocusNavigator::targets(QQuickItem *scope)
{
    QList<QQuickItem *> out;
    if (scope)
        collect(scope, out);
    return out;
}

QQuickItem *FocusNavigator::currentTarget(QQuickItem *scope) const
{
    if (!scope || !scope->window())
        return nullptr;
    // The active item may be a part inside a target, so the climb stops at the nearest target,
    // which counts only if it lies within the scope.
    for (QQuickItem *i = scope->window()->activeFocusItem(); i; i = i->parentItem()) {
        if (isTarget(i)) {
            for (QQuickItem *p = i; p; p = p->parentItem())
                if (p == scope)
                    return i;
            return nullptr;
        }
        if (i == scope)
            return nullptr;
    }
    return nullptr;
}

QQuickItem *FocusNavigator::pickDirectional(const QRectF &from, const QList<QQuickItem *> &candidates, Direction dir,
                                            QQuickItem *exclude)
{
    const bool horizontal = dir == Left || dir == Right;
    QQuickItem *best = nullptr;
    bool bestInBand = false;
    double bestPrimary = std::numeric_limits<double>::max();
    double bestSecondary = std::numeric_limits<double>::max();
    const QPointF c = from.center();
    for (QQuickItem *item : candidates) {
        if (item == exclude)
            continue;
        const QRectF r = sceneRect(item);
        const QPointF rc = r.center();
        double primary = 0;
        bool ahead = false;
        // Both the centre and the edge must lie ahead by more than half a pixel. Going right from
        // 100..200, an item at 50..400 has its centre ahead (225 against 150) but starts further
        // left, so it is not taken.
        switch (dir) {
        case Right: ahead = rc.x() > c.x() + 0.5 && r.left() > from.left() + 0.5; primary = r.left() - from.right(); break;
        case Left: ahead = rc.x() < c.x() - 0.5 && r.right() < from.right() - 0.5; primary = from.left() - r.right(); break;
        case Down: ahead = rc.y() > c.y() + 0.5 && r.top() > from.top() + 0.5; primary = r.top() - from.bottom(); break;
        case Up: ahead = rc.y() < c.y() - 0.5 && r.bottom() < from.bottom() - 0.5; primary = from.top() - r.bottom(); break;
        }
        if (!ahead)
            continue;
        primary = std::max(0.0, primary);
        const double overlap = horizontal ? std::min(r.bottom(), from.bottom()) - std::max(r.top(), from.top())
                                          : std::min(r.right(), from.right()) - std::max(r.left(), from.left());
        const bool inBand = overlap > 0;
        const double secondary = horizontal ? qAbs(rc.y() - c.y()) : qAbs(rc.x() - c.x());
        // Targets that overlap the current one across the direction win; among
        // them the nearest, then the best aligned. Otherwise the nearest by a
        // distance that weighs misalignment twice.
        const double p = inBand ? primary : primary + 2 * secondary;
        const double s = secondary;
        bool better = false;
        // Distances within half a pixel are a tie that the smaller offset settles; on a full tie
        // the earlier candidate stays.
        if (!best)
            better = true;
        else if (inBand != bestInBand)
            better = inBand;
        else if (p < bestPrimary - 0.5)
            better = true;
        else if (qAbs(p - bestPrimary) <= 0.5 && s < bestSecondary)
            better = true;
        if (better) {
            best = item;
            bestInBand = inBand;
            bestPrimary = p;
            bestSecondary = s;
        }
    }
    return best;
}

void FocusNavigator::handBack(QQuickItem *dialog, QQuickItem *opener, QQuickItem *fallback)
{
    const auto inDialog = [dialog](QQuickItem *item) {
        for (QQuickItem *p = item; p; p = p->parentItem())
            if (p == dialog)
                return true;
        return false;
    };
    const auto usable = [&](QQuickItem *item) {
        return item && item->window() && item->isVisible() && item->isEnabled() && !inDialog(item);
    };
    // Keys another control took meanwhile stay where they are.
    QQuickWindow *window = dialog ? dialog->window() : nullptr;
    QQuickItem *holder = window ? window->activeFocusItem() : nullptr;
    if (holder && holder != window->contentItem() && holder->isVisible() && !inDialog(holder))
        return;
    // Comes before the search for a new holder: a focus scope passes the keys to the child it
    // remembers, so forcing the focus onto the page could lead back into the closed dialog.
    if (dialog)
        dialog->setFocus(false);
    for (QQuickItem *item : {opener, fallback}) {
        if (usable(item)) {
            item->forceActiveFocus(Qt::PopupFocusReason);
            return;
        }
    }
    for (QQuickItem *p = dialog ? dialog->parentItem() : nullptr; p; p = p->parentItem()) {
        if ((p->flags() & QQuickItem::ItemIsFocusScope) && usable(p)) {
            p->forceActiveFocus(Qt::PopupFocusReason);
            return;
        }
    }
}

bool FocusNavigator::move(QQuickItem *scope, int direction)
{
    const QList<QQuickItem *> all = targets(scope);
    if (all.isEmpty())
        return false;
    QQuickItem *current = currentTarget(scope);
    QQuickItem *next = nullptr;
    if (!current) {
        // Nothing focused yet: start at the first target in reading order.
        next = *std::min_element(all.begin(), all.end(),
                                 [](QQuickItem *a, QQuickItem *b) { return readingLess(sceneRect(a), sceneRect(b)); });
    } else {
        next = pickDirectional(sceneRect(current), all, Direction(direction), current);
    }
    if (!next)
        return false;
    next->forceActiveFocus(Qt::OtherFocusReason);
    return true;
}

bool FocusNavigator::tab(QQuickItem *scope, bool backward)
{
    QList<QQuickItem *> all = targets(scope);
    if (all.isEmpty())
        return false;
    // The unit places an entry among the others: the group's rectangle for a row's items, its own
    // otherwise.
    struct Entry { QQuickItem *item; int order; QRectF unit; QRectF own; };
    QList<Entry> entries;
    for (QQuickItem *item : all) {
        QQuickItem *group = groupOf(item, scope);
        entries.append({item, focusOrderOf(item, scope), group ? sceneRect(group) : sceneRect(item), sceneRect(item)});
    }
    // Rows with order numbers go by their numbers (items without one count
    // as 0), then by reading order.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        if (a.order != b.order)
            return a.order < b.order;
        // Comparing units first keeps a row together: one at top 100 with cards at 140 is walked
        // before a lone button at 120. Units starting at the same place go by width, the narrower
        // first.
        if (a.unit != b.unit)
            return readingLess(a.unit, b.unit) || (!readingLess(b.unit, a.unit) && a.unit.width() < b.unit.width());
        return readingLess(a.own, b.own);
    });
    QQuickItem *current = currentTarget(scope);
    qsizetype index = -1;
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (entries[i].item == current)
            index = i;
    qsizetype next;
    // Focus on no listed target enters at the near end: the first going forward, the last going
    // back. Otherwise the walk wraps, and adding the size keeps it from going negative: back from
    // 0 of 5 gives (0 - 1 + 5) % 5 = 4.
    if (index < 0)
        next = backward ? entries.size() - 1 : 0;
    else
        next = (index + (backward ? -1 : 1) + entries.size()) % entries.size();
    entries[next].item->forceActiveFocus(backward ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    return true;
}

void FocusNavigator::centerInView(QQuickItem *item)
{
    if (!item || !item->window())
        return;
    QPointer<QQuickItem> guard(item);
    QQuickWindow *window = item->window();
    // The slot needs its own connection to end it after one frame, yet that exists only once
    // connect has returned; the shared pointer lets the lambda hold it beforehand.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(window, &QQuickWindow::frameSwapped, this, [this, guard, connection] {
        disconnect(*connection);
        if (guard && guard->hasActiveFocus() && guard->isVisible())
            scrollAncestors(guard);
    });
    // An idle window draws nothing, so a frame is asked for; otherwise the signal might not come.
    window->update();
}

void FocusNavigator::scrollAncestors(QQuickItem *item)
{
    // The walk goes on past the first flickable, so an item in a row inside a page is centred in
    // both.
    for (QQuickItem *p = item->parentItem(); p; p = p->parentItem()) {
        if (!p->inherits("QQuickFlickable"))
            continue;
        auto *content = p->property("contentItem").value<QQuickItem *>();
        if (!content)
            continue;
        const QPointF centre = item->mapToItem(content, QPointF(item->width() / 2, item->height() / 2));
        struct Axis { const char *pos; const char *origin; const char *size; double view; double c; };
        for (const Axis &axis : {Axis{"contentX", "originX", "contentWidth", p->width(), centre.x()},
                                 Axis{"contentY", "originY", "contentHeight", p->height(), centre.y()}}) {
            const double contentSize = p->property(axis.size).toDouble();
            // Content that fits has nothing to scroll, and the check keeps the upper bound of the
            // clamp above the lower.
            if (contentSize <= axis.view)
                continue;
            const double origin = p->property(axis.origin).toDouble();
            // Near the ends the item cannot be centred: with origin 0, content 1000 and view 400,
            // a centre at 900 asks for 700 and gets 600, one at 100 asks for -100 and gets 0.
            // Views may move their origin away from 0.
            const double target = std::clamp(axis.c - axis.view / 2, origin, origin + contentSize - axis.view);
            const double now = p->property(axis.pos).toDouble();
            if (qAbs(target - now) < 0.5)
                continue;
            // One running scroll per axis: a newer focus change takes over.
            const QString name = QStringLiteral("lumovkaScroll_") + QLatin1String(axis.pos);
            if (auto *previous = p->findChild<QPropertyAnimation *>(name, Qt::FindDirectChildrenOnly)) {
                // Deletion waits for the event loop, so the name is cleared to keep the next
                // search from finding the stopped animation.
                previous->setObjectName(QString());
                previous->stop(); // deletes itself
            }
            auto *animation = new QPropertyAnimation(p, axis.pos, p);
            animation->setObjectName(name);
            animation->setDuration(250);
            animation->setEasingCurve(QEasingCurve::OutCubic);
            animation->setStartValue(now);
            animation->setEndValue(target);
            animation->start(QAbstractAnimation::DeleteWhenStopped);
        }
    }
}
