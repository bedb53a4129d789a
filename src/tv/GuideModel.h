#pragma once

#include "LiveTvModels.h"
#include "LiveTvService.h"
#include "ReadBatch.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <vector>

#include "LiveTvScreenController.h"

// The guide's fixed window and scale: 24 hours from the whole hour three
// hours before its creation, 6 pixels per whole minute.
struct GuideTimeline
{
    static constexpr int kPixelsPerMinute = 6;
    static constexpr int kHours = 24;
    static constexpr int kWidth = kHours * 60 * kPixelsPerMinute; // 8640
    static constexpr int kSlotMinutes = 30;

    QDateTime start;
    QDateTime end;

    static GuideTimeline createdAt(const QDateTime &now);
    // Whole minutes from the window's start, times 6.
    int xOf(const QDateTime &t) const;
    // Where the rows scroll to show `now`: 100 pixels before it, clamped
    // to what a lane of `laneWidth` can show; none outside the window.
    std::optional<double> scrollToNow(const QDateTime &now, double laneWidth) const;
    // A ruler slot is highlighted in the current hour within 14 minutes.
    static bool slotHighlighted(const QDateTime &slot, const QDateTime &now);

    struct Span
    {
        int left = 0;
        int width = 0;
    };
    // The programme clipped to the window; width 0 or less is not drawn.
    Span spanOf(const EpgProgram &p) const;
};

// One drawn programme of a guide row.
struct GuideCell
{
    int left = 0;
    int width = 0;
    QString title;
    QString times;      // its own start and end, "HH:mm - HH:mm"
    QString accessible; // "title, HH:mm–HH:mm"
    bool isNow = false;
    double progress = 0;
};

// The programme guide's rows: one per shown channel. A row's programmes are
// read (on a worker, batched per event-loop turn) when its row asks for
// them, i.e. when it scrolls into view. Keeps the keyboard position of the
// guide: the focused row and cell (-1: the channel's own cell) and the time
// position that moving up and down keeps.
class GuideModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(LiveTvScreenController *screen READ screen WRITE setScreen NOTIFY screenChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    Q_PROPERTY(qint64 startMs READ startMs CONSTANT)
    Q_PROPERTY(int timelineWidth READ timelineWidth CONSTANT)
    Q_PROPERTY(int nowX READ nowX CONSTANT)
    Q_PROPERTY(int focusRow READ focusRow NOTIFY focusChanged)
    Q_PROPERTY(int focusCell READ focusCell NOTIFY focusChanged)
    Q_PROPERTY(bool focusPending READ focusPending NOTIFY focusChanged)
    Q_PROPERTY(double targetScroll READ targetScroll NOTIFY focusChanged)
    Q_PROPERTY(double windowFrom READ windowFrom NOTIFY windowChanged)
    Q_PROPERTY(double windowTo READ windowTo NOTIFY windowChanged)
    // Whether the keyboard focus is inside the guide (set by the view).
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
public:
    enum Role { NameRole = Qt::UserRole + 1, LogoRole, EpgIdRole, LoadedRole, AccessibleRole };
    enum Direction { Left, Right, Up, Down };
    Q_ENUM(Direction)

    explicit GuideModel(QObject *parent = nullptr);
    GuideModel(LiveTvService *service, const QDateTime &createdAt, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    LiveTvScreenController *screen() const { return m_screen; }
    void setScreen(LiveTvScreenController *screen);
    void setChannels(const QList<LiveChannel> &channels);

    const GuideTimeline &timeline() const { return m_timeline; }
    qint64 startMs() const { return m_timeline.start.toMSecsSinceEpoch(); }
    int timelineWidth() const { return GuideTimeline::kWidth; }
    // The current-time line, placed once; -1 outside the window.
    int nowX() const { return m_nowX; }
    Q_INVOKABLE double scrollToNowOffset(double laneWidth) const;
    Q_INVOKABLE bool slotHighlighted(int slot) const;
    Q_INVOKABLE QString slotLabel(int slot) const;

    // Reads the row's programmes unless known or on their way.
    Q_INVOKABLE void request(int row);
    bool isLoaded(int row) const;
    const QList<GuideCell> &cells(int row) const;

    // The lane shows [scroll, scroll + laneWidth]; rows create the cells of
    // a wider window around it, moved only when the view leaves it.
    Q_INVOKABLE void setViewport(double scroll, double laneWidth);
    double windowFrom() const { return m_windowFrom; }
    double windowTo() const { return m_windowTo; }

    int focusRow() const { return m_focusRow; }
    int focusCell() const { return m_focusCell; }
    bool focusPending() const { return m_focusPending; }
    double targetScroll() const { return m_targetScroll; }
    bool active() const { return m_active; }
    void setActive(bool active);
    // A cell took the keyboard focus (by keys, pointer or traversal).
    Q_INVOKABLE void setFocus(int row, int cell);
    // Moves the keyboard position; false at the guide's edge (the key goes
    // on to the screen's traversal). targetScroll says where the lane must
    // scroll so the new cell is in view.
    Q_INVOKABLE bool move(Direction direction, double scroll, double laneWidth);

Q_SIGNALS:
    void screenChanged();
    void countChanged();
    void rowLoaded(int row);
    void windowChanged();
    void focusChanged();
    void activeChanged();
    // A batch of rows arrived (tests, benchmarks).
    void programmesRead();

private:
    struct Row
    {
        enum class State { Unrequested, Pending, Loaded } state = State::Unrequested;
        bool known = false; // cells hold a reading (possibly being read again)
        QList<GuideCell> cells;
    };
    void apply(const QHash<QString, QList<EpgProgram>> &result, const QList<int> &rows);
    QList<GuideCell> cellsOf(const QList<EpgProgram> &programmes) const;
    int cellAtX(int row, double x) const;
    void scrollToShow(int row, int cell, double scroll, double laneWidth);

    LiveTvService *m_service = nullptr;
    QPointer<LiveTvScreenController> m_screen;
    GuideTimeline m_timeline;
    int m_nowX = -1;
    QList<LiveChannel> m_channels;
    std::vector<Row> m_rows;
    ReadBatch<int, QHash<QString, QList<EpgProgram>>> m_reads; // by row
    double m_windowFrom = 0;
    double m_windowTo = 0;
    int m_focusRow = 0;
    int m_focusCell = -1;
    bool m_focusPending = false;
    double m_focusX = -1;
    double m_targetScroll = 0;
    bool m_active = false;
};

// The cells of one guide row that lie in the guide's window (what a row
// delegate creates): the row's programmes in start order, or a single
// "Program není k dispozici" cell while they are unknown or when there are
// none. Roles: cellIndex, cellLeft, cellWidth, title, times, isNow, progress,
// accessibleText, placeholder.
class GuideRowCells : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(GuideModel *guide READ guide WRITE setGuide NOTIFY guideChanged)
    Q_PROPERTY(int row READ row WRITE setRow NOTIFY rowChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Role {
        CellIndexRole = Qt::UserRole + 1,
        LeftRole,
        WidthRole,
        TitleRole,
        TimesRole,
        IsNowRole,
        ProgressRole,
        AccessibleRole,
        PlaceholderRole,
    };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    GuideModel *guide() const { return m_guide; }
    void setGuide(GuideModel *guide);
    int row() const { return m_row; }
    void setRow(int row);
    bool loaded() const { return m_guide && m_row >= 0 && m_guide->isLoaded(m_row); }

Q_SIGNALS:
    void guideChanged();
    void rowChanged();
    void loadedChanged();
    void countChanged();

private:
    void rebuild();
    void updateWindow();
    bool placeholder() const;

    QPointer<GuideModel> m_guide;
    int m_row = -1;
    int m_from = 0; // the shown slice [m_from, m_to) of the row's cells
    int m_to = 0;
};
