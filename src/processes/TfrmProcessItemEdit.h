#pragma once

#include "forms/TfrmEditTemplate.h"

class QComboBox;
class QLabel;
class QWidget;

namespace vcrm {

class Field;
class TWebStyleButton;

// One step of a business process, the template a task is made from: name,
// responsible worker, task type, duration and delay after the previous task,
// the project state and stages the task applies, and an attached file. Edits
// the current row of dmTask's step list, which the designer has put into
// insert or edit and posts or cancels after the dialog.
class TfrmProcessItemEdit : public TfrmEditTemplate
{
    Q_OBJECT
public:
    explicit TfrmProcessItemEdit(QWidget* parent = nullptr);

    // Minutes per unit of the unit lists: minutes, hours, days, weeks and
    // months (a month is 43800 minutes here).
    static constexpr int UnitMinutes[5] = {1, 60, 1440, 10080, 43800};
    // A minute count into the two lists: the largest unit that divides it
    // exactly; 0 and values no unit divides in minutes.
    static void ShowInterval(QComboBox* NumberEdit, QComboBox* UnitEdit, qint64 Minutes);
    // The two lists into the field: false (and nothing stored) when the
    // number is not an integer, is negative or gives more minutes than a
    // field holds, or when no unit is chosen.
    static bool StoreInterval(QComboBox* NumberEdit, QComboBox* UnitEdit, Field& Field);
    // Loads a file into FileImage and its name into FileName; false with a
    // message when it cannot be read or is larger than attached files may be.
    bool AttachFile(const QString& Path);
    void DeleteFile();

    // Whether the task type may be changed (not while outgoing links exist).
    void SetTaskTypeEditable(bool Editable);

    QComboBox* edtDuration;
    QComboBox* edtDurationType;
    QComboBox* edtDelay;
    QComboBox* edtDelayType;
    QComboBox* edtTaskType;
    QComboBox* edtResponsible;
    QComboBox* edtSaleState;
    QComboBox* edtSaleStage;
    QComboBox* edtStopStage;
    TWebStyleButton* btnTaskType;
    TWebStyleButton* btnAddFile;
    TWebStyleButton* btnDeleteFile;
    QLabel* DBText1;
    QLabel* imgFile;
    QWidget* pnlCantEditType;

    // Cancel: a list holding no number shows the stored value again first,
    // so Cancel always closes.
    void reject() override;

protected:
    void FormShow() override;
    bool FormCloseQuery(int Result) override;
    void FormClose() override;

private:
    void ShowFileIcon();
    void storeOrWarn(QComboBox* NumberEdit, QComboBox* UnitEdit, const char* FieldName);
    void copyName(QComboBox* Lookup, const char* NameField);
    bool m_showing = false; // the lists are being filled, not typed into
};

// The task result of a link between two steps, from the results of the start
// step's task type (the designer filters the result list).
class TfrmProcessItemLinkEdit : public TfrmEditTemplate
{
    Q_OBJECT
public:
    explicit TfrmProcessItemLinkEdit(QWidget* parent = nullptr);
    QComboBox* edtResult;
};

} // namespace vcrm
