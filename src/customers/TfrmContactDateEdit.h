#pragma once

#include "forms/TfrmEditTemplate.h"

class QComboBox;
class QDateTimeEdit;
class QPlainTextEdit;

namespace vcrm {

class DataSet;
class TWebStyleButton;

// One memorable date of a contact: the date, its type (from the dictionary
// of date types) and a description, on the current row of the dates list.
class TfrmContactDateEdit : public TfrmEditTemplate
{
    Q_OBJECT
public:
    // Data is the contact's dates list (dmMain's "ContactDateByPerson").
    explicit TfrmContactDateEdit(DataSet& Data, QWidget* parent = nullptr);

    QDateTimeEdit* edtPersonDate() const { return m_edtPersonDate; }
    QComboBox* edtEvent() const { return m_edtEvent; }
    QPlainTextEdit* edtDescription() const { return m_edtDescription; }

protected:
    void FormShow() override;

private:
    void typeChosen();
    void pickType();

    QDateTimeEdit* m_edtPersonDate;   // child
    QComboBox* m_edtEvent;            // child
    TWebStyleButton* m_btnEvent = nullptr; // child
    QPlainTextEdit* m_edtDescription; // child
};

} // namespace vcrm
