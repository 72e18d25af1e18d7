#pragma once

#include "forms/IAddInfoFrame.h"
#include "forms/TfrmEditTemplate.h"

#include <QDateTime>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTimeEdit;
class QWidget;

namespace vcrm {

class DataSet;
class Field;
class SqlQuery;
class TWebStyleButton;
class TfmAddInfoInner;

// The task editor on dmTask's task list: subject, type (with the type's
// additional fields), planned start and end, responsible, state, priority,
// result, project, company, process and step, reminders and working time.
// It decides the defaults of a new task, restricts the results to the type
// and to the step's links, keeps state, result and completion consistent,
// offers the step's recommended duration and refuses inconsistent dates.
class TfrmTaskEdit : public TfrmEditTemplate
{
    Q_OBJECT
public:
    explicit TfrmTaskEdit(QWidget* parent = nullptr);

    // The state when the editor opened was a finishing one / the task reached
    // a finishing state in this run (read after the run).
    bool WasFinished = false;
    bool JustFinished = false;
    // Choosing a project also sets the company (until the company is chosen).
    bool CompanyFollowsProject = true;
    // Whether the row's value of F is one the editor fills in from another
    // (the company from the project) and the user has not chosen himself.
    bool FieldFollows(const Field& F) const;
    // The task's process step has no outgoing link.
    bool ItemHasNoLinks = false;
    // The last ValidateAndStore passed.
    bool OkAccepted = false;
    // Values of the type's additional fields handed over by task creation.
    TAddInfoValues PresetAddInfoValues;
    // A state to apply as the user's choice when the editor opens.
    qint64 PresetStateId = 0;
    bool PresetStatePending = false;
    // Whether the user may change the task (the caller's rights decision):
    // the result and reminder editors follow it.
    bool RecordEditable = true;
    // A new task is shown in the schedule (created from the schedule page).
    bool NewTaskInSchedule = false;

    // Fills the editors before showing (also run without showing).
    void PrepareEditor();
    // Writes the unbound editors into the row and checks them; sets OkAccepted.
    bool ValidateAndStore();
    // Computes JustFinished and undoes the editor's filters.
    void FinishEditing();
    // The result list of the chosen type and process step.
    void RestrictResults();
    // The steps of the chosen process.
    void LoadProcessItems();
    // The worked-time label and the recommended-duration panel.
    void UpdateDurationInfo();
    // "Click here to correct": the end becomes start + the step's duration.
    void CorrectDuration();
    // A type or state change (UserAction: a user's choice, which sets or
    // clears the completion).
    void TaskTypeChange();
    void TaskStateChange(bool UserAction);
    // The additional-information frame of the task type.
    TfmAddInfoInner* AddInfoFrame() const { return m_addInfo; }
    // The result list (for tests): ids in order.
    SqlQuery* qrTRes() const { return m_qrTRes; }

    QPlainTextEdit* edtName;
    QDateEdit* edtStartDate;
    QTimeEdit* edtStartTime;
    QDateEdit* edtEndDate;
    QTimeEdit* edtEndTime;
    QComboBox* edtManager;
    QComboBox* edtTaskState;
    QComboBox* edtPriority_id;
    QComboBox* edtResult;
    TWebStyleButton* btnResult;
    QPlainTextEdit* edtResultDetails;
    QSpinBox* edtDonePecent;
    QComboBox* edtSale;
    QComboBox* edtCompany;
    QComboBox* edtMarketingEvent;
    QComboBox* edtProcess_id;
    QComboBox* edtProcessItem_id;
    QLineEdit* edtCompletedDate;
    QCheckBox* chbShowInShedule;
    QCheckBox* chbRemind;
    QDateEdit* edtRemindDate;
    QTimeEdit* edtRemindTime;
    QCheckBox* chbRemindAuthor;
    QDateEdit* edtRemindAuthorDate;
    QTimeEdit* edtRemindAuthorTime;
    QSpinBox* edtRealH;
    QSpinBox* edtRealM;
    QLabel* lblWorkedTime;
    QLabel* lblStatusChanged;
    QWidget* pnlDateChange;
    QLabel* lblDuration;

protected:
    void FormShow() override;
    void FormClose() override;
    void btnOKClick() override;
    bool FormCloseQuery(int Result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QComboBox* lookupRow(QWidget* parent, const char* name, DataSet* list, const QString& field, const QString& key,
                         TWebStyleButton** button, const char* buttonName);
    void pick(int code, const char* idField, const char* nameField, const std::function<void()>& after);
    bool rowEditing() const;
    DataSet* row() const { return MainDataSet(); }
    void copyName(QComboBox* box, const char* field);
    void enableResult(bool finishing);
    void enableReminders();
    void showCompletion();
    // who changed the state last and when, below the state
    void showStatusChanged();
    void responsibleChanged();
    void projectChanged();
    void processItemChanged();
    QDateTime startFromEditors() const;
    QDateTime endFromEditors() const;
    void dateEdited(QDateEdit* editor);

    TfmAddInfoInner* m_addInfo = nullptr;
    SqlQuery* m_qrTRes = nullptr;
    bool m_nameTyped = false;
    bool m_preparing = false;
    bool m_isNew = false;
    QDateTime m_openedStart;
    QDateTime m_openedEnd;
};

} // namespace vcrm
