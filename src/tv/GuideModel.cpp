/*
 * Lays guide programmes out as pixel cells on a fixed timeline and tracks keyboard focus across
 * them. GuideTimeline turns times into x positions; GuideModel holds one record per channel, reads
 * its programmes on first request() and converts them to cells in apply(). GuideRowCells exposes
 * one channel's cells to a view, limited to the window that setViewport() keeps around the visible
 * lane, and rebuilds when the guide reports a loaded row or a reset. Focus is a row, a cell index
 * (-1 when no cell is chosen) and a remembered x, which lets vertical moves stay at the same time
 * of day.
 */
#include "GuideModel.h"

#include "LiveTvScreenController.h"
#include "Tasks.h"

#include <algorithm>

namespace {
QString hhmm(const QDateTime &t)
{
    return t.toString(QStringLiteral("HH:mm"));
}
} // namespace

// ---- GuideTimeline ----------------------------------------------------------

GuideTimeline GuideTimeline::createdAt(const QDateTime &now)
{
    // Rounds down to the full hour before going back three: a guide created at 14:37 starts at
    // 11:00.
    const QDateTime hour(now.date(), QTime(now.time().hour(), 0), now.timeSpec());
    GuideTimeline t;
    t.start = hour.addSecs(-3 * 3600);
    t.end = t.start.addSecs(kHours * 3600);
    return t;
}

// Counts whole minutes, so seconds are dropped: 90 seconds after the start lies one minute's width
// from the left edge. Times before the start give zero or a negative x.
int GuideTimeline::xOf(const QDateTime &t) const
{
    return int(start.secsTo(t) / 60) * kPixelsPerMinute;
}

// Puts the current time 100 pixels from the lane's left edge, held within the timeline. There is
// no value when now is outside the timeline or exactly on one of its ends.
std::optional<double> GuideTimeline::scrollToNow(const QDateTime &now, double laneWidth) const
{
    if (!(now > start && now < end))
        return std::nullopt;
    // A lane wider than the whole timeline would make this negative, and std::clamp needs an upper
    // bound no lower than the lower one.
    const double largest = std::max(0.0, kWidth - laneWidth);
    return std::clamp(double(xOf(now) - 100), 0.0, largest);
}

// Compares clock times within one hour and ignores the date: a 14:30 slot is lit from 14:16 to
// 14:44, a 14:00 slot from 14:00 to 14:14.
bool GuideTimeline::slotHighlighted(const QDateTime &slot, const QDateTime &now)
{
    return slot.time().hour() == now.time().hour() && std::abs(slot.time().minute() - now.time().minute()) <= 14;
}

// Clips the programme to the timeline: with a start at 11:00, one running 10:30–11:45 gets left 0
// and a width of 45 minutes. One wholly outside ends up with a width of zero or less, which
// cellsOf() relies on to drop it.
GuideTimeline::Span GuideTimeline::spanOf(const EpgProgram &p) const
{
    const QDateTime from = std::max(p.startTime, start);
    const QDateTime to = std::min(p.endTime, end);
    return Span{xOf(from), int(from.secsTo(to) / 60) * kPixelsPerMinute};
}

// ---- GuideModel -------------------------------------------------------------

GuideModel::GuideModel(QObject *parent) : GuideModel(nullptr, QDateTime::currentDateTime(), parent) {}

GuideModel::GuideModel(LiveTvService *service, const QDateTime &createdAt, QObject *parent)
    : QAbstractListModel(parent),
      m_service(service ? service : &LiveTvService::instance()),
      m_timeline(GuideTimeline::createdAt(createdAt)),
      m_reads(this,
              [this](const QList<int> &rows) {
                  QStringList ids;
                  for (int row : rows)
                      ids.append(m_channels.at(row).epgId);
                  // Channels may share an epgId; one read serves them all, since apply() looks the
                  // result up again by each row's id.
                  ids.removeDuplicates();
                  return m_service->readProgramsForRange(ids, m_timeline.start, m_timeline.end);
              },
              [this](const QHash<QString, QList<EpgProgram>> &result, const QList<int> &rows) { apply(result, rows); })
{
    if (createdAt >= m_timeline.start && createdAt < m_timeline.end)
        m_nowX = m_timeline.xOf(createdAt);
    // After a guide update, rows that were requested before are read again; the rest wait for
    // their first request(). The known flag and the old cells stay, so a loaded row keeps its
    // programmes on screen until the new ones replace them.
    connect(m_service, &LiveTvService::guideUpdated, this, [this] {
        m_reads.reset();
        for (int row = 0; row < int(m_rows.size()); ++row) {
            if (m_rows[row].state == Row::State::Unrequested)
                continue;
            m_rows[row].state = Row::State::Pending;
            m_reads.add(row);
        }
    });
}

int GuideModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_channels.size());
}

QHash<int, QByteArray> GuideModel::roleNames() const
{
    return {{NameRole, "name"}, {LogoRole, "logo"}, {EpgIdRole, "epgId"}, {LoadedRole, "loaded"},
            {AccessibleRole, "accessibleText"}};
}

QVariant GuideModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_channels.size())
        return {};
    const LiveChannel &c = m_channels.at(index.row());
    switch (role) {
    case NameRole:
    case AccessibleRole:
        return c.name;
    case LogoRole:
        return c.logo.value_or(QString());
    case EpgIdRole:
        return c.epgId;
    case LoadedRole:
        return isLoaded(index.row());
    }
    return {};
}

void GuideModel::setScreen(LiveTvScreenController *screen)
{
    if (screen == m_screen)
        return;
    if (m_screen)
        disconnect(m_screen, nullptr, this, nullptr);
    m_screen = screen;
    if (m_screen) {
        connect(m_screen, &LiveTvScreenController::shownChannelsChanged, this,
                [this] { setChannels(m_screen->shownChannels()); });
        // The signal reports later changes only, so the current list is fetched once by hand.
        setChannels(m_screen->shownChannels());
    }
    Q_EMIT screenChanged();
}

void GuideModel::setChannels(const QList<LiveChannel> &channels)
{
    const bool countChanges = channels.size() != m_channels.size();
    beginResetModel();
    // Queued reads name rows by number, and those numbers mean other channels once the list is
    // replaced.
    m_reads.reset();
    m_channels = channels;
    // Must be in place before endResetModel(): the reset makes attached GuideRowCells rebuild at
    // once, and they then look up and request their rows here.
    m_rows.assign(size_t(channels.size()), Row{});
    endResetModel();
    m_focusRow = 0;
    m_focusCell = -1;
    m_focusPending = false;
    Q_EMIT focusChanged();
    if (countChanges)
        Q_EMIT countChanged();
}

// Returns -1 when now is outside the timeline; real offsets are never negative.
double GuideModel::scrollToNowOffset(double laneWidth) const
{
    return m_timeline.scrollToNow(QDateTime::currentDateTime(), laneWidth).value_or(-1);
}

bool GuideModel::slotHighlighted(int slot) const
{
    return GuideTimeline::slotHighlighted(m_timeline.start.addSecs(qint64(slot) * GuideTimeline::kSlotMinutes * 60),
                                          QDateTime::currentDateTime());
}

QString GuideModel::slotLabel(int slot) const
{
    return hhmm(m_timeline.start.addSecs(qint64(slot) * GuideTimeline::kSlotMinutes * 60));
}

bool GuideModel::isLoaded(int row) const
{
    // Tests known rather than the state, so a row being read again after a guide update still
    // counts as loaded.
    return row >= 0 && row < int(m_rows.size()) && m_rows[row].known;
}

const QList<GuideCell> &GuideModel::cells(int row) const
{
    // Gives callers something to refer to when the row is out of range, as the function returns a
    // reference.
    static const QList<GuideCell> none;
    return row >= 0 && row < int(m_rows.size()) ? m_rows[row].cells : none;
}

void GuideModel::request(int row)
{
    if (row < 0 || row >= int(m_rows.size()) || m_rows[row].state != Row::State::Unrequested)
        return;
    m_rows[row].state = Row::State::Pending;
    m_reads.add(row);
}

// Cells keep the order of the programmes, but skipped ones leave no gap, so a cell index is not a
// programme index. The isNow and progress values are fixed at the moment of this call.
QList<GuideCell> GuideModel::cellsOf(const QList<EpgProgram> &programmes) const
{
    const QDateTime now = QDateTime::currentDateTime();
    QList<GuideCell> out;
    for (const EpgProgram &p : programmes) {
        const GuideTimeline::Span span = m_timeline.spanOf(p);
        // Drops programmes outside the timeline and those whose visible part is shorter than a
        // minute.
        if (span.width <= 0)
            continue;
        GuideCell cell;
        cell.left = span.left;
        cell.width = span.width;
        cell.title = p.title;
        cell.times = hhmm(p.startTime) + QStringLiteral(" - ") + hhmm(p.endTime);
        cell.accessible = QStringLiteral("%1, %2–%3").arg(p.title, hhmm(p.startTime), hhmm(p.endTime));
        cell.isNow = p.isNowAt(now);
        cell.progress = p.progressAt(now);
        out.append(std::move(cell));
    }
    return out;
}

// Rows index m_rows and m_channels without a check; setChannels() resets the batch so that old
// numbers do not arrive here.
void GuideModel::apply(const QHash<QString, QList<EpgProgram>> &result, const QList<int> &rows)
{
    for (int row : rows) {
        Row &r = m_rows[row];
        r.state = Row::State::Loaded;
        r.known = true;
        r.cells = cellsOf(result.value(m_channels.at(row).epgId));
        // The focused row's placeholder gives way to the programme at the
        // kept time position.
        if (row == m_focusRow && m_focusCell >= 0) {
            // An empty row keeps cell 0, the index its placeholder reports.
            m_focusCell = r.cells.isEmpty() ? 0 : cellAtX(row, m_focusX);
            // While the guide is active the view is asked to take up the focus again, since the
            // cell it was on has been replaced.
            m_focusPending = m_focusPending || m_active;
            Q_EMIT focusChanged();
        }
        Q_EMIT rowLoaded(row);
        Q_EMIT dataChanged(index(row), index(row), {LoadedRole});
    }
    Q_EMIT programmesRead();
}

// The window reaches half a lane beyond each side and moves only when the lane leaves it, so small
// scrolls cause no row changes. With a lane of 800 at scroll 1000 it spans 600 to 2200 and holds
// for scrolls from 600 to 1400.
void GuideModel::setViewport(double scroll, double laneWidth)
{
    if (m_windowTo > m_windowFrom && scroll >= m_windowFrom && scroll + laneWidth <= m_windowTo)
        return;
    m_windowFrom = scroll - laneWidth / 2;
    m_windowTo = scroll + laneWidth * 1.5;
    Q_EMIT windowChanged();
}

// Finds the cell under x, or the nearest one when x falls in a gap: with cells 0–100 and 160–300,
// x 120 picks the first (20 away against 40). On equal distances the earlier cell wins. An empty
// row gives 0.
int GuideModel::cellAtX(int row, double x) const
{
    const QList<GuideCell> &list = cells(row);
    if (list.isEmpty())
        return 0;
    int best = 0;
    double bestDistance = -1;
    for (int i = 0; i < list.size(); ++i) {
        const GuideCell &c = list.at(i);
        if (c.left <= x && x < c.left + c.width)
            best = i, bestDistance = 0; // of overlapping cells the later one is drawn on top
        else if (bestDistance != 0) {
            const double d = x < c.left ? c.left - x : x - (c.left + c.width);
            if (bestDistance < 0 || d < bestDistance)
                best = i, bestDistance = d;
        }
    }
    return best;
}

void GuideModel::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    Q_EMIT activeChanged();
}

void GuideModel::setFocus(int row, int cell)
{
    if (row < 0 || row >= int(m_rows.size()))
        return;
    const QList<GuideCell> &list = cells(row);
    if (cell >= 0 && cell < list.size()) {
        const GuideCell &c = list.at(cell);
        // The remembered x moves only when it lies outside the cell, so focusing the cell that
        // vertical movement chose does not shift the time position.
        if (m_focusX < c.left || m_focusX >= c.left + c.width)
            m_focusX = c.left;
    }
    // While a move is pending, even an unchanged position goes on, to clear the flag and tell
    // listeners.
    if (row == m_focusRow && cell == m_focusCell && !m_focusPending)
        return;
    m_focusRow = row;
    m_focusCell = cell;
    m_focusPending = false;
    Q_EMIT focusChanged();
}

// Computes the scroll that brings a cell into view and leaves it in m_targetScroll; an unknown
// cell keeps the current scroll.
void GuideModel::scrollToShow(int row, int cell, double scroll, double laneWidth)
{
    m_targetScroll = scroll;
    const QList<GuideCell> &list = cells(row);
    if (cell < 0 || cell >= list.size())
        return;
    const GuideCell &c = list.at(cell);
    const double right = c.left + c.width;
    // With a lane of 800 at scroll 0, a cell at 700–1000 gives 200, just enough to show its end.
    // One at 700–1700 is wider than the lane, so its start wins and the result is 700.
    double target = scroll;
    if (c.left < scroll)
        target = c.left;
    else if (right > scroll + laneWidth)
        target = std::min<double>(c.left, right - laneWidth);
    m_targetScroll = std::clamp(target, 0.0, std::max(0.0, GuideTimeline::kWidth - laneWidth));
}

// Returns false when there is nowhere to go in that direction, without announcing a focus change.
// On success it sets the focus and m_targetScroll before the signal, so listeners read matching
// values.
bool GuideModel::move(Direction direction, double scroll, double laneWidth)
{
    const int rows = int(m_rows.size());
    if (rows == 0)
        return false;
    m_focusRow = std::clamp(m_focusRow, 0, rows - 1);
    int row = m_focusRow;
    int cell = m_focusCell;
    const QList<GuideCell> &here = cells(row);
    // A negative x means no time position has been chosen yet; it starts at the focused cell's
    // visible left part, or at the lane's left edge.
    if (m_focusX < 0)
        m_focusX = cell >= 0 && cell < here.size() ? std::max<double>(here.at(cell).left, scroll) : scroll;

    switch (direction) {
    case Left:
        if (cell < 0)
            return false;
        // From cell 0 this yields -1, leaving the programmes; a further Left is then refused.
        cell = cell - 1;
        break;
    case Right:
        if (cell < 0) {
            // Coming from -1, enters at the first cell that ends beyond the lane's left edge, so
            // focus lands on what is visible. Cell 0 remains for an empty row, where it means the
            // placeholder.
            cell = 0;
            for (int i = 0; i < here.size(); ++i) {
                if (here.at(i).left + here.at(i).width > scroll) {
                    cell = i;
                    break;
                }
            }
        } else if (cell + 1 < here.size()) {
            cell = cell + 1;
        } else {
            return false;
        }
        break;
    case Up:
    case Down:
        row += direction == Up ? -1 : 1;
        if (row < 0 || row >= rows)
            return false;
        // With no cell chosen, -1 carries over to the new row. Otherwise the cell is picked by the
        // remembered x, not by index, as rows have different programme lengths.
        if (cell >= 0)
            cell = cells(row).isEmpty() ? 0 : cellAtX(row, m_focusX);
        break;
    }

    m_focusRow = row;
    m_focusCell = cell;
    m_focusPending = true;
    const QList<GuideCell> &list = cells(row);
    const bool realCell = cell >= 0 && cell < list.size();
    if (!realCell) {
        m_targetScroll = scroll;
    } else if (direction == Left || direction == Right) {
        scrollToShow(row, cell, scroll, laneWidth);
        // Only horizontal moves set a new time position; later vertical moves follow it.
        m_focusX = std::max<double>(list.at(cell).left, m_targetScroll);
    } else {
        // Up and down keep the time position; the lane moves only when the
        // chosen programme lies wholly outside it.
        const GuideCell &c = list.at(cell);
        if (c.left + c.width <= scroll || c.left >= scroll + laneWidth)
            scrollToShow(row, cell, scroll, laneWidth);
        else
            m_targetScroll = scroll;
    }
    Q_EMIT focusChanged();
    return true;
}

// ---- GuideRowCells ----------------------------------------------------------

int GuideRowCells::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_guide || m_row < 0)
        return 0;
    // A row without cells still counts one entry, the placeholder, so there is something to show
    // and focus.
    return placeholder() ? 1 : m_to - m_from;
}

QHash<int, QByteArray> GuideRowCells::roleNames() const
{
    return {{CellIndexRole, "cellIndex"}, {LeftRole, "cellLeft"},          {WidthRole, "cellWidth"},
            {TitleRole, "title"},         {TimesRole, "times"},        {IsNowRole, "isNow"},
            {ProgressRole, "progress"},   {AccessibleRole, "accessibleText"}, {PlaceholderRole, "placeholder"}};
}

bool GuideRowCells::placeholder() const
{
    // Covers both a row not yet read and one read without result.
    return !m_guide || !m_guide->isLoaded(m_row) || m_guide->cells(m_row).isEmpty();
}

QVariant GuideRowCells::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_guide)
        return {};
    if (placeholder()) {
        switch (role) {
        case CellIndexRole:
            return 0;
        case LeftRole:
            return 0;
        case WidthRole:
            return GuideTimeline::kWidth;
        case TitleRole:
        case AccessibleRole:
            return QStringLiteral("Program není k dispozici");
        case TimesRole:
            return QString();
        case IsNowRole:
            return false;
        case ProgressRole:
            return 0.0;
        case PlaceholderRole:
            return true;
        }
        return {};
    }
    const int i = m_from + index.row();
    const QList<GuideCell> &list = m_guide->cells(m_row);
    if (i < 0 || i >= list.size())
        return {};
    const GuideCell &c = list.at(i);
    switch (role) {
    case CellIndexRole:
        // The index in the full row, not in the window, because GuideModel's focus methods count
        // cells that way.
        return i;
    case LeftRole:
        return c.left;
    case WidthRole:
        return c.width;
    case TitleRole:
        return c.title;
    case TimesRole:
        return c.times;
    case IsNowRole:
        return c.isNow;
    case ProgressRole:
        return c.progress;
    case AccessibleRole:
        return c.accessible;
    case PlaceholderRole:
        return false;
    }
    return {};
}

void GuideRowCells::setGuide(GuideModel *guide)
{
    if (guide == m_guide)
        return;
    if (m_guide)
        disconnect(m_guide, nullptr, this, nullptr);
    m_guide = guide;
    if (m_guide) {
        // The signal is sent for any row of the guide, hence the filter.
        connect(m_guide, &GuideModel::rowLoaded, this, [this](int row) {
            if (row == m_row)
                rebuild();
        });
        connect(m_guide, &GuideModel::windowChanged, this, &GuideRowCells::updateWindow);
        connect(m_guide, &QAbstractItemModel::modelReset, this, &GuideRowCells::rebuild);
    }
    Q_EMIT guideChanged();
    rebuild();
}

void GuideRowCells::setRow(int row)
{
    if (row == m_row)
        return;
    m_row = row;
    Q_EMIT rowChanged();
    rebuild();
}

namespace {
// The contiguous run of cells (in start order) that may meet [from, to).
std::pair<int, int> sliceOf(const QList<GuideCell> &cells, double from, double to)
{
    // A cell that merely touches an edge is left out: for cells 0–100, 100–250 and 250–400 and the
    // range 100 to 250 the result is {1, 2}. The second number is one past the last cell.
    int a = 0;
    while (a < cells.size() && cells.at(a).left + cells.at(a).width <= from)
        ++a;
    int b = a;
    while (b < cells.size() && cells.at(b).left < to)
        ++b;
    return {a, b};
}
} // namespace

void GuideRowCells::rebuild()
{
    const int oldCount = rowCount();
    beginResetModel();
    m_from = m_to = 0;
    if (m_guide && m_row >= 0 && !placeholder())
        std::tie(m_from, m_to) = sliceOf(m_guide->cells(m_row), m_guide->windowFrom(), m_guide->windowTo());
    endResetModel();
    // Showing a row is what triggers its read. Repeated rebuilds queue nothing more, as request()
    // ignores rows already asked for.
    if (m_guide && m_row >= 0)
        m_guide->request(m_row);
    Q_EMIT loadedChanged();
    if (rowCount() != oldCount)
        Q_EMIT countChanged();
}

void GuideRowCells::updateWindow()
{
    // The placeholder spans the whole timeline and does not depend on the window.
    if (!m_guide || m_row < 0 || placeholder())
        return;
    const auto [a, b] = sliceOf(m_guide->cells(m_row), m_guide->windowFrom(), m_guide->windowTo());
    if (a == m_from && b == m_to)
        return;
    const int oldCount = m_to - m_from;
    // Without overlap between the old and new range no row would survive, so a reset replaces the
    // step-by-step changes.
    if (a >= m_to || b <= m_from || m_from == m_to || a == b) {
        rebuild();
        return;
    }
    // Trims both ends first, then grows them, so cells in both ranges keep their rows. Going from
    // 3–7 to 5–9 removes rows 0 and 1, then inserts rows 2 and 3. Each bound changes between its
    // begin and end call, as Qt requires rowCount() to match the announced change.
    if (a > m_from) {
        beginRemoveRows({}, 0, a - m_from - 1);
        m_from = a;
        endRemoveRows();
    }
    if (b < m_to) {
        beginRemoveRows({}, b - m_from, m_to - m_from - 1);
        m_to = b;
        endRemoveRows();
    }
    if (a < m_from) {
        beginInsertRows({}, 0, m_from - a - 1);
        m_from = a;
        endInsertRows();
    }
    if (b > m_to) {
        beginInsertRows({}, m_to - m_from, b - m_from - 1);
        m_to = b;
        endInsertRows();
    }
    if (m_to - m_from != oldCount)
        Q_EMIT countChanged();
}
