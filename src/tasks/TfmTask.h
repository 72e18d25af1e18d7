#pragma once

#include "framework/templates/TfmInnerTemplate.h"

#include <QDate>
#include <QDateTime>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QScrollArea;
class QWidget;

namespace vcrm {

class TRBTimeView;
class TRBTimeViewItem;
class TScheduleReportLink;
class TWebPanel;
class TWebTabSheet;
class TfmSectionReportsTemplate;
struct TSectionRequest;

// The Tasks section: the tasks of a period as a list or as a day schedule,
// narrowed to the tasks a chosen user takes part in, with the current task's
// participants, additional information, files, description and rights
// below. Tasks are added, edited, copied and deleted in the task editor,
// moved on the schedule by dragging and given a state with one click.
class TfmTask : public TfmInnerTemplate
{
    Q_OBJECT
public:
    explicit TfmTask(QWidget* Owner);
    ~TfmTask() override;

    // The one Tasks section while it exists.
    static TfmTask* Instance();

    // Set from construction until Start; the list is not read meanwhile.
    bool Initializing = true;
    // Both dates today, the user logged in as the participant, the list read.
    void Start();
    // Shows what a request asks for: its period and participant when given,
    // and its task, widening the period to the task's dates and the user
    // filter to all users when the task is not in the list; false when the
    // task cannot be found at all.
    bool OpenRequest(const TSectionRequest& Request);

    // Reads the list again for the dates, the boxes, the participant and the
    // page (the schedule shows the tasks marked for it, the list the others).
    void RefreshTaskList();
    // RefreshTaskList unless the list is being edited; then later.
    void RefreshIfNotEditing();
    bool RefreshPending() const { return m_refreshPending; }
    // The schedule of the dates from the list.
    void FillSchedule();
    // One label per task state in the status panel.
    void BuildStatusPanel();
    // Moves the list to a task; a message when it is not listed (unless Quiet).
    bool LocateTask(qint64 Id, bool Quiet = false);
    // Posts a pending edit of the description.
    void SaveDescription();

    // The filters, as the user sets them.
    void SetDates(const QDate& From, const QDate& To);
    void ChoosePeriod(int Item);
    void SetParticipant(qint64 ContactId);
    void SetAllUsers(bool On);
    void ShowSchedule(bool On);
    bool ScheduleShown() const;

    // A task moved on the schedule to new dates: written when the user may
    // move it there, otherwise refused with the rule's warning. True when
    // written.
    bool MoveTask(qint64 Id, const QDateTime& Start, const QDateTime& End);
    // The text of a drag hint for the dates.
    static QString DragHint(const QDateTime& Start, const QDateTime& End);
    // Minutes of work as hours and minutes ("1:05").
    static QString WorkText(int Minutes);
    // Prints the whole height of the schedule (the preview opens).
    void PrintSchedule();

    QComboBox* edtPeriod() const { return m_period; }
    QDateEdit* edtFrom() const { return m_from; }
    QDateEdit* edtTo() const { return m_to; }
    QCheckBox* dxShowAllNonComplete() const { return m_showOverdue; }
    QCheckBox* dxShowAllFuture() const { return m_showFuture; }
    QComboBox* edtScale() const { return m_scale; }
    QComboBox* edtContact() const { return m_contact; }
    QCheckBox* dxAllContact() const { return m_allUsers; }
    TRBTimeView* twTask() const { return m_timeView; }
    TWebTabSheet* tsAppointment() const { return m_tsSchedule; }
    QWidget* sbStatus() const { return m_statusBox; }
    QScrollArea* sbTask() const { return m_scheduleBox; }
    TScheduleReportLink* plTask() const { return m_printLink; }

    void RecordChanged() override;
    void UpdateButtons() override;
    void AddRecord() override;
    void EditRecord() override;
    void CopyRecord() override;
    void DeleteRecord() override;

protected:
    void UpdateRecordEditable() override;
    // A list another part of the program changed while it was hidden is read
    // again before it is seen.
    void showEvent(QShowEvent* event) override;

private:
    void buildColumns();
    void buildDataPanel();
    void buildTopBar();
    void buildSchedule();
    void buildGoToItems();
    void buildDetailPages();
    void datesChanged(QDateEdit* Changed);
    void updatePeriodPicker();
    void saveTaskOption(const QString& Name, int Value);
    // The workers offered in the participant box; Reread reads them as stored
    // now rather than as this program last read them.
    void fillUsers(bool Reread);
    void statusLabelClick(qint64 StateId);
    void afterEditor(bool Posted, bool Copied);
    void installCreationHost();
    qint64 participantId() const;

    QComboBox* m_period = nullptr;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QCheckBox* m_showOverdue = nullptr;
    QCheckBox* m_showFuture = nullptr;
    QComboBox* m_scale = nullptr;
    int m_shownScale = 5; // the scale the schedule shows, as last stored
    QComboBox* m_contact = nullptr;
    QLabel* m_contactLabel = nullptr;
    QCheckBox* m_allUsers = nullptr;
    QWidget* m_statusBox = nullptr;
    TWebPanel* m_statusPanel = nullptr;
    TfmSectionReportsTemplate* m_reports = nullptr;
    TWebTabSheet* m_tsSchedule = nullptr;
    QScrollArea* m_scheduleBox = nullptr;
    TRBTimeView* m_timeView = nullptr;
    TScheduleReportLink* m_printLink = nullptr;
    QList<QWidget*> m_scheduleButtons; // add, delete, copy, edit
    QHash<QString, QAction*> m_goTo;
    bool m_periodChanging = false;
    bool m_refreshPending = false;
    bool m_refreshQueued = false; // a refresh for changes made elsewhere is on its way
    bool m_optionsLoaded = false;
};

} // namespace vcrm
