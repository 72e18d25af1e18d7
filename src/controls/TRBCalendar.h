#pragma once

#include "controls/ControlTypes.h"
#include "controls/RBCalendarTypes.h"
#include "controls/TRBMonthData.h"
#include "platform/util/Colors.h"

#include <QCursor>
#include <QDate>
#include <QFont>
#include <QList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QTimer;

namespace vcrm {

class TRBCPopupListBox;

// A calendar of whole months side by side and in rows, each with a caption,
// a row of weekday letters and six weeks of days. Arrow buttons and a month
// list dropping from a caption page through the months; the mouse selects a
// day, a week, a range or, in multi-select mode, any set of days. The owner
// can mark days (bold), veto days and draw cells, captions and weekday titles
// itself. Month and day names follow the interface language.
//
// Dates are QDate; a null QDate is "no date".
class TRBCalendar : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int MonthsInWidth READ monthsInWidth WRITE setMonthsInWidth)
    Q_PROPERTY(int MonthsInHeight READ monthsInHeight WRITE setMonthsInHeight)
    Q_PROPERTY(int Year READ year WRITE setYear)
    Q_PROPERTY(int Month READ month WRITE setMonth)
    Q_PROPERTY(vcrm::RBCalendarTypes::TRBCFirstWeekDay FirstWeekDay READ firstWeekDay WRITE setFirstWeekDay)
    Q_PROPERTY(bool FixedSize READ fixedDaySize WRITE setFixedDaySize)
    Q_PROPERTY(int DayWidth READ dayWidth WRITE setDayWidth)
    Q_PROPERTY(int DayHeight READ dayHeight WRITE setDayHeight)
    Q_PROPERTY(int BorderWidth READ borderWidth WRITE setBorderWidth)
    Q_PROPERTY(int CaptionHeight READ captionHeight WRITE setCaptionHeight)
    Q_PROPERTY(int TitlesHeight READ titlesHeight WRITE setTitlesHeight)
    Q_PROPERTY(vcrm::RBCalendarTypes::TRBCSelectionKind SelectionKind READ selectionKind WRITE setSelectionKind)
    Q_PROPERTY(bool MultiSelect READ multiSelect WRITE setMultiSelect)
    Q_PROPERTY(int MaxSelections READ maxSelections WRITE setMaxSelections)
    Q_PROPERTY(bool CanSelectAnother READ canSelectAnother WRITE setCanSelectAnother)
    Q_PROPERTY(bool SideWeekSelect READ sideWeekSelect WRITE setSideWeekSelect)
    Q_PROPERTY(bool EnableCaptionPopup READ enableCaptionPopup WRITE setEnableCaptionPopup)
    Q_PROPERTY(int PopupListDays READ popupListDays WRITE setPopupListDays)
    Q_PROPERTY(bool ShowPrevMonth READ showPrevMonth WRITE setShowPrevMonth)
    Q_PROPERTY(bool ShowNextMonth READ showNextMonth WRITE setShowNextMonth)
    Q_PROPERTY(int PrevMonthColor READ prevMonthColor WRITE setPrevMonthColor)
    Q_PROPERTY(int NextMonthColor READ nextMonthColor WRITE setNextMonthColor)
    Q_PROPERTY(bool PrevMonthButton READ prevMonthButton WRITE setPrevMonthButton)
    Q_PROPERTY(bool NextMonthButton READ nextMonthButton WRITE setNextMonthButton)
    Q_PROPERTY(bool ShowToday READ showToday WRITE setShowToday)
    Q_PROPERTY(int TodayColor READ todayColor WRITE setTodayColor)
    Q_PROPERTY(int SelectionColor READ selectionColor WRITE setSelectionColor)
    Q_PROPERTY(int SelectionTextColor READ selectionTextColor WRITE setSelectionTextColor)
    Q_PROPERTY(int CaptionsColor READ captionsColor WRITE setCaptionsColor)
    Q_PROPERTY(int TitlesColor READ titlesColor WRITE setTitlesColor)
    Q_PROPERTY(bool ShowLines READ showLines WRITE setShowLines)
    Q_PROPERTY(int LinesColor READ linesColor WRITE setLinesColor)
    Q_PROPERTY(bool ShowDividers READ showDividers WRITE setShowDividers)
    Q_PROPERTY(int DividersColor READ dividersColor WRITE setDividersColor)
    Q_PROPERTY(bool ShowWeekNumbers READ showWeekNumbers WRITE setShowWeekNumbers)
    Q_PROPERTY(QFont WeekNumbersFont READ weekNumbersFont WRITE setWeekNumbersFont)
    Q_PROPERTY(vcrm::ControlTypes::TAlignment DayAlignment READ dayAlignment WRITE setDayAlignment)
    Q_PROPERTY(bool FlatLook READ flatLook WRITE setFlatLook)
    Q_PROPERTY(bool FlatBorder READ flatBorder WRITE setFlatBorder)
    Q_PROPERTY(vcrm::RBCalendarTypes::TBorderStyle BorderStyle READ borderStyle WRITE setBorderStyle)
    Q_PROPERTY(bool Ctl3D READ ctl3D WRITE setCtl3D)
    Q_PROPERTY(bool CustomCellsDraw READ customCellsDraw WRITE setCustomCellsDraw)
    Q_PROPERTY(bool CustomCaptionsDraw READ customCaptionsDraw WRITE setCustomCaptionsDraw)
    Q_PROPERTY(bool CustomTitlesDraw READ customTitlesDraw WRITE setCustomTitlesDraw)
    Q_PROPERTY(int Color READ color WRITE setColor)
    Q_PROPERTY(QCursor Cursor READ baseCursor WRITE setBaseCursor)

public:
    using TNotifyEvent = std::function<void(QObject* sender)>;
    using TRBCMarkEvent = std::function<void(QObject* sender, const QDate& day, bool& mark)>;
    using TRBCCanSelectEvent = std::function<void(QObject* sender, const QDate& day, bool& canSelect)>;
    using TRBCCellDrawEvent = std::function<void(QObject* sender, const QDate& day, bool selected, bool marked,
                                                 bool inMonth, QPainter& canvas, const QRect& rect)>;
    using TRBCCaptionDrawEvent = std::function<void(QObject* sender, int month, int year, QPainter& canvas,
                                                    const QRect& rect)>;
    // `day` is the column's weekday, 1 = Sunday ... 7 = Saturday.
    using TRBCTitleDrawEvent = std::function<void(QObject* sender, int month, int year, int day,
                                                  QPainter& canvas, const QRect& rect)>;
    using TRBCDatesChangedEvent = std::function<void(QObject* sender, const QDate& newStartDay,
                                                     const QDate& newEndDay)>;

    static constexpr int MaxMonthsInRow = 10;

    explicit TRBCalendar(QWidget* parent = nullptr);
    ~TRBCalendar() override;

    // Month-defining properties: each rebuilds the months (with OnDatesChanged).
    int monthsInWidth() const { return m_monthsInWidth; }
    void setMonthsInWidth(int value); // kept to 1 ... 10
    int monthsInHeight() const { return m_monthsInHeight; }
    void setMonthsInHeight(int value); // kept to 1 ... 10
    int year() const { return m_year; }
    void setYear(int value); // kept to 1 ... 9999
    int month() const { return m_month; }
    void setMonth(int value); // kept to 1 ... 12
    TRBCFirstWeekDay firstWeekDay() const { return m_firstWeekDay; }
    void setFirstWeekDay(TRBCFirstWeekDay value);

    // Size properties: each lays the months out again.
    bool fixedDaySize() const { return m_fixedSize; }
    void setFixedDaySize(bool value);
    int dayWidth() const { return m_dayWidth; }
    void setDayWidth(int value);
    int dayHeight() const { return m_dayHeight; }
    void setDayHeight(int value);
    int borderWidth() const { return m_borderWidth; }
    void setBorderWidth(int value);
    int captionHeight() const { return m_captionHeight; }
    void setCaptionHeight(int value);
    int titlesHeight() const { return m_titlesHeight; }
    void setTitlesHeight(int value);

    // Selection behaviour: stored only.
    TRBCSelectionKind selectionKind() const { return m_selectionKind; }
    void setSelectionKind(TRBCSelectionKind value) { m_selectionKind = value; }
    bool multiSelect() const { return m_multiSelect; }
    void setMultiSelect(bool value) { m_multiSelect = value; }
    int maxSelections() const { return m_maxSelections; }
    void setMaxSelections(int value) { m_maxSelections = std::max(0, value); }
    bool canSelectAnother() const { return m_canSelectAnother; }
    void setCanSelectAnother(bool value) { m_canSelectAnother = value; }
    bool sideWeekSelect() const { return m_sideWeekSelect; }
    void setSideWeekSelect(bool value) { m_sideWeekSelect = value; }
    bool enableCaptionPopup() const { return m_enableCaptionPopup; }
    void setEnableCaptionPopup(bool value) { m_enableCaptionPopup = value; }
    int popupListDays() const { return m_popupListDays; }
    void setPopupListDays(int value); // negative values are 0

    // Neighbour days: rebuild without OnDatesChanged.
    bool showPrevMonth() const { return m_showPrevMonth; }
    void setShowPrevMonth(bool value);
    bool showNextMonth() const { return m_showNextMonth; }
    void setShowNextMonth(bool value);

    // Look: repaint only.
    WinColor prevMonthColor() const { return m_prevMonthColor; }
    void setPrevMonthColor(WinColor value);
    WinColor nextMonthColor() const { return m_nextMonthColor; }
    void setNextMonthColor(WinColor value);
    bool prevMonthButton() const { return m_prevMonthButton; }
    void setPrevMonthButton(bool value);
    bool nextMonthButton() const { return m_nextMonthButton; }
    void setNextMonthButton(bool value);
    bool showToday() const { return m_showToday; }
    void setShowToday(bool value);
    WinColor todayColor() const { return m_todayColor; }
    void setTodayColor(WinColor value);
    WinColor selectionColor() const { return m_selectionColor; }
    void setSelectionColor(WinColor value);
    WinColor selectionTextColor() const { return m_selectionTextColor; }
    void setSelectionTextColor(WinColor value);
    WinColor captionsColor() const { return m_captionsColor; }
    void setCaptionsColor(WinColor value);
    WinColor titlesColor() const { return m_titlesColor; }
    void setTitlesColor(WinColor value);
    bool showLines() const { return m_showLines; }
    void setShowLines(bool value);
    WinColor linesColor() const { return m_linesColor; }
    void setLinesColor(WinColor value);
    bool showDividers() const { return m_showDividers; }
    void setShowDividers(bool value);
    WinColor dividersColor() const { return m_dividersColor; }
    void setDividersColor(WinColor value);
    bool showWeekNumbers() const { return m_showWeekNumbers; }
    void setShowWeekNumbers(bool value);
    const QFont& weekNumbersFont() const { return m_weekNumbersFont; }
    void setWeekNumbersFont(const QFont& value);
    TAlignment dayAlignment() const { return m_dayAlignment; }
    void setDayAlignment(TAlignment value);
    bool flatLook() const { return m_flatLook; }
    void setFlatLook(bool value);
    bool customCellsDraw() const { return m_customCellsDraw; }
    void setCustomCellsDraw(bool value);
    bool customCaptionsDraw() const { return m_customCaptionsDraw; }
    void setCustomCaptionsDraw(bool value);
    bool customTitlesDraw() const { return m_customTitlesDraw; }
    void setCustomTitlesDraw(bool value);
    WinColor color() const { return m_color; }
    void setColor(WinColor value);
    const QCursor& baseCursor() const { return m_baseCursor; }
    void setBaseCursor(const QCursor& cursor);

    // The frame: re-lays the control out.
    bool flatBorder() const { return m_flatBorder; }
    void setFlatBorder(bool value); // true also sets Ctl3D false and BorderStyle single
    TBorderStyle borderStyle() const { return m_borderStyle; }
    void setBorderStyle(TBorderStyle value);
    bool ctl3D() const { return m_ctl3D; }
    void setCtl3D(bool value);

    // Events.
    void setOnSelectionChange(TNotifyEvent handler) { m_onSelectionChange = std::move(handler); }
    void setOnClick(TNotifyEvent handler) { m_onClick = std::move(handler); }
    void setOnMark(TRBCMarkEvent handler); // rebuilds the months
    void setOnCanSelect(TRBCCanSelectEvent handler) { m_onCanSelect = std::move(handler); }
    void setOnCellDraw(TRBCCellDrawEvent handler) { m_onCellDraw = std::move(handler); }
    void setOnCaptionDraw(TRBCCaptionDrawEvent handler) { m_onCaptionDraw = std::move(handler); }
    void setOnTitleDraw(TRBCTitleDrawEvent handler) { m_onTitleDraw = std::move(handler); }
    void setOnDatesChanged(TRBCDatesChangedEvent handler) { m_onDatesChanged = std::move(handler); }

    // Selection.
    // In multi-select mode the first selected date, else SelStart of the range.
    bool GetSelectedDate(QDate& date) const;
    // Shows today's month when today is not on show, then selects today.
    void GoToToday();
    // SetSelRange, and OnSelectionChange when the selection changed.
    void SelectDates(const QDate& a, const QDate& b);
    // The single range. A null date clears it; the unchanged range, or one of
    // more than MaxSelections days, is refused (false).
    bool SetSelRange(const QDate& a, const QDate& b);
    // Multi-select: adds the unselected days of a ... b allowed by
    // DoCanSelect, within MaxSelections; true when any was added.
    bool AddSelection(const QDate& a, const QDate& b);
    bool RemoveSelection(const QDate& a, const QDate& b);
    void ReplaceSelection(const QDate& a, const QDate& b);
    void ClearSelections();
    bool IsSelected(const QDate& date) const;
    virtual bool DoCanSelect(const QDate& date);

    QDate selStart() const { return m_selStart; }
    QDate selEnd() const { return m_selEnd; }
    const QList<QDate>& selections() const { return m_selections; } // sorted

    // Paging.
    void NextMonth();
    void PrevMonth();
    // Makes the month `index` places before `month` the first displayed one,
    // so that `month` shows at that place.
    void ShowMonth(int index, const QDate& month);

    // The displayed months and their layout.
    QDate firstDate() const { return m_firstDate; }
    QDate lastDate() const { return m_lastDate; }
    int monthWidth() const { return m_monthWidth; }
    int monthHeight() const { return m_monthHeight; }
    int monthCount() const { return int(m_months.size()); }
    const TRBMonthData& monthData(int index) const { return m_months.at(std::size_t(index)); }
    // Rectangles in widget coordinates.
    QRect captionRect(int monthIndex) const;
    QRect titleRect(int monthIndex, int column) const;
    QRect cellRect(int monthIndex, int row, int column) const;
    QRect prevButtonRect() const;
    QRect nextButtonRect() const;
    // The month list that drops from a caption (hidden unless open).
    const TRBCPopupListBox& monthList() const { return *m_popup; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Where a point of the client area lies among the months.
    struct HitInfo
    {
        int monthIndex = -1;
        QPoint relative; // to the month's origin
        int row = -1;    // day row, -1 above the days or in the month's last pixels
        int column = -1; // day column (may be outside 0 ... 6 in the margins)
        bool inLeftMargin = false;
        bool inRightMargin = false;
        const TRBDayCell* cell = nullptr; // the cell under the point, if any
    };

    void RebuildMonths(bool withEvent);
    void UpdateLayout();
    void setFirstMonth(int year, int month); // rebuilds with the event when it changed
    void setMonthsCount(int& member, int value);
    void setNeighbourDays(bool& member, bool value);
    int frameWidth() const;
    QPoint clientOrigin() const;
    QSize clientSize() const;
    QPoint monthOrigin(int monthIndex) const;
    HitInfo hitTest(const QPoint& clientPos) const;
    QDate rowFirstDate(const HitInfo& hit) const;

    // Mouse.
    void BeginSelection(const QPoint& clientPos, Qt::KeyboardModifiers modifiers);
    void dragTo(const QPoint& clientPos, Qt::KeyboardModifiers modifiers);
    void EndSelection();
    void openMonthList(int monthIndex, const QPoint& globalPos);
    void arrowTick();
    void updateCursor(const QPoint& clientPos);

    // Painting.
    void paintCaption(QPainter& painter, int monthIndex);
    void paintTitles(QPainter& painter, int monthIndex);
    void paintDays(QPainter& painter, int monthIndex);
    void paintWeekNumbers(QPainter& painter, int monthIndex);
    void paintArrows(QPainter& painter);
    void paintFrame(QPainter& painter);
    unsigned dayTextFormat() const;

    template <typename T>
    void setAndRepaint(T& member, const T& value)
    {
        if (member == value)
            return;
        member = value;
        update();
    }
    template <typename T>
    void setAndLayout(T& member, const T& value)
    {
        if (member == value)
            return;
        member = value;
        UpdateLayout();
        update();
    }

    // Properties.
    int m_monthsInWidth = 1;
    int m_monthsInHeight = 1;
    int m_year = 1;
    int m_month = 1;
    TRBCFirstWeekDay m_firstWeekDay = RBCalendarTypes::fwdSunday;
    bool m_fixedSize = true;
    int m_dayWidth = 16;
    int m_dayHeight = 16;
    int m_borderWidth = 10;
    int m_captionHeight = 16;
    int m_titlesHeight = 16;
    TRBCSelectionKind m_selectionKind = RBCalendarTypes::skProgressive;
    bool m_multiSelect = false;
    int m_maxSelections = 0;
    bool m_canSelectAnother = true;
    bool m_sideWeekSelect = true;
    bool m_enableCaptionPopup = true;
    int m_popupListDays = 3;
    bool m_showPrevMonth = false;
    bool m_showNextMonth = false;
    WinColor m_prevMonthColor = WinColors::Silver;
    WinColor m_nextMonthColor = WinColors::Silver;
    bool m_prevMonthButton = true;
    bool m_nextMonthButton = true;
    bool m_showToday = true;
    WinColor m_todayColor = WinColors::Red;
    WinColor m_selectionColor = WinColors::Highlight;
    WinColor m_selectionTextColor = WinColors::HighlightText;
    WinColor m_captionsColor = WinColors::Black;
    WinColor m_titlesColor = WinColors::Black;
    bool m_showLines = true;
    WinColor m_linesColor = WinColors::Black;
    bool m_showDividers = false;
    WinColor m_dividersColor = WinColors::Silver;
    bool m_showWeekNumbers = false;
    QFont m_weekNumbersFont;
    TAlignment m_dayAlignment = ControlTypes::taCenter;
    bool m_flatLook = true;
    bool m_flatBorder = false;
    TBorderStyle m_borderStyle = RBCalendarTypes::bsSingle;
    bool m_ctl3D = true;
    bool m_customCellsDraw = false;
    bool m_customCaptionsDraw = false;
    bool m_customTitlesDraw = false;
    WinColor m_color = WinColors::White;
    QCursor m_baseCursor;

    // Events.
    TNotifyEvent m_onSelectionChange;
    TNotifyEvent m_onClick;
    TRBCMarkEvent m_onMark;
    TRBCCanSelectEvent m_onCanSelect;
    TRBCCellDrawEvent m_onCellDraw;
    TRBCCaptionDrawEvent m_onCaptionDraw;
    TRBCTitleDrawEvent m_onTitleDraw;
    TRBCDatesChangedEvent m_onDatesChanged;

    // Months and selection.
    std::vector<TRBMonthData> m_months;
    QDate m_firstDate;
    QDate m_lastDate;
    int m_monthWidth = 0;
    int m_monthHeight = 0;
    QList<QDate> m_selections; // multi-select, sorted
    QDate m_selStart;
    QDate m_selEnd;

    // Mouse state.
    bool m_dragging = false;
    bool m_weekDrag = false;
    bool m_adding = true; // Ctrl-drag in multi-select: adding, or removing
    QDate m_anchor;
    QDate m_current;
    int m_arrowHeld = 0; // -1 the left arrow, +1 the right one
    QTimer* m_arrowTimer = nullptr; // owned through the QObject tree
    std::unique_ptr<TRBCPopupListBox> m_popup;
    int m_popupMonthIndex = -1;
};

} // namespace vcrm
