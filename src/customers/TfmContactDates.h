#pragma once

#include "customers/TContactDayIndex.h"
#include "framework/templates/IDetailPage.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

class QLabel;
class QStackedWidget;

namespace vcrm {

class ClientDataSet;
class DataGrid;
class TRBCalendar;
class TWebStyleButton;
class TWebStyleLabel;
class TfrmContactDateEdit;

// The memorable dates of the current contact (birthdays, anniversaries ...),
// a detail page of the Contacts section: a list, or a calendar of months on
// which every day carrying a date of the contact in any year is marked.
// Under both, the caption of the current date's day lists everything that
// falls on that day. Dates are added, edited and deleted through the dates
// list's record writer (change log), only on a contact the user may change.
class TfmContactDates : public QWidget, public IDetailPage
{
    Q_OBJECT
public:
    explicit TfmContactDates(QWidget* parent = nullptr);
    ~TfmContactDates() override;

    // IDetailPage
    QWidget* Widget() override { return this; }
    void ShowRecord(bool Editable, qint64 Id) override;

    // Reads the contact's dates again and rebuilds the marks and captions.
    void Fill();
    void UpdateButtons();
    // The caption of the current date's day.
    void ShowDateCaption();
    // Makes the first date equal to the calendar's selected date current.
    void LocateSelectedDate();
    // Between the list and the calendar.
    void ToggleView();
    bool CalendarShown() const;

    void AddDate();
    void EditDate();
    void DeleteDates();

    const TContactDayIndex& DayIndex() const { return m_index; }
    ClientDataSet& Dates() const;
    DataGrid* grdPersonDate() const { return m_grid; }
    TRBCalendar* clPersonDate() const { return m_calendar; }
    QLabel* lblEventCaption() const { return m_lblEventCaption; }
    QLabel* lblSelectedDate() const { return m_lblSelectedDate; }
    TWebStyleLabel* lblShowDateAs() const { return m_lblShowDateAs; }
    TWebStyleButton* btnNewPersonDate() const { return m_btnNew; }
    TWebStyleButton* btnEditPersonDate() const { return m_btnEdit; }
    TWebStyleButton* btnDeletePersonDate() const { return m_btnDelete; }
    TfrmContactDateEdit* EditForm() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void drawCell(const QDate& Day, bool Selected, QPainter& Canvas, const QRect& Rect);
    void selectionChanged();
    void layoutMonths();
    void afterChange();
    // Whether the user may change the contact's dates now, asked of the
    // rights where the dates are written (the page's flag may be stale).
    bool mayWrite() const;
    TfrmContactDateEdit& editForm();

    DataGrid* m_grid;              // child
    TRBCalendar* m_calendar;       // child
    QWidget* m_calendarPanel;      // child
    QStackedWidget* m_views;       // child
    QLabel* m_lblEventCaption;     // child
    QLabel* m_lblSelectedDate;     // child
    TWebStyleLabel* m_lblShowDateAs; // child
    TWebStyleButton* m_btnNew;     // child
    TWebStyleButton* m_btnEdit;    // child
    TWebStyleButton* m_btnDelete;  // child
    QPointer<TfrmContactDateEdit> m_editForm; // child window, made on first use
    TContactDayIndex m_index;
    bool m_editable = false;
    qint64 m_contactId = 0;
};

// Registers the page with the Contacts section's detail pages.
void RegisterContactDatesPage();

} // namespace vcrm
