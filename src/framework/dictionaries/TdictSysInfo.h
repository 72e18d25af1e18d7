#pragma once

#include "forms/TfrmEditTemplate.h"
#include "framework/dictionaries/TdictTreeTemplate.h"

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QDoubleSpinBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

namespace vcrm {

// The system parameters (cm_SysInfo) sorted into their groups. Only
// administrators change them, however the window was opened (menu, a "..."
// button, a script or the automation connector): for everybody else it is
// read-only.
class TdictSysInfo : public TdictTreeTemplate
{
    Q_OBJECT
public:
    explicit TdictSysInfo(QWidget* parent = nullptr);

    void OpenTree() override;
    void FilterByGroup(qint64 GroupId, int IsRoot) override;
    void MoveItemToGroup(qint64 ItemId, qint64 GroupId) override;

protected:
    void FormShow() override;
};

// One system parameter: its code, type, the value in the editor of its
// type, and its description.
class TfrmSysInfoEdit : public TfrmEditTemplate
{
    Q_OBJECT
public:
    explicit TfrmSysInfoEdit(QWidget* parent = nullptr);

    QComboBox* edtDataType() const { return m_edtDataType; }
    QLineEdit* edtString() const { return m_edtString; }
    QSpinBox* edtInt() const { return m_edtInt; }
    QDoubleSpinBox* edtFloat() const { return m_edtFloat; }
    QDateTimeEdit* edtDate() const { return m_edtDate; }
    QCheckBox* edtBoolValue() const { return m_edtBoolValue; }

    // Shows the value editor of the row's type (none for an unknown type).
    void ShowValueEditor();

protected:
    void FormShow() override;

private:
    int rowType() const;
    // The display column Value follows the visible editor.
    void writeValueText();
    void dataTypeChanged();
    void boolChanged();

    QLineEdit* m_edtCode;
    QComboBox* m_edtDataType;
    QLineEdit* m_edtString;
    QSpinBox* m_edtInt;
    QDoubleSpinBox* m_edtFloat;
    QDateTimeEdit* m_edtDate;
    QCheckBox* m_edtBoolValue;
    QPlainTextEdit* m_edtDescription;
    bool m_showing = false;
};

// A group of system parameters: its name and description.
class TfrmSysInfoGroupEdit : public TfrmEditTemplate
{
    Q_OBJECT
public:
    explicit TfrmSysInfoGroupEdit(QWidget* parent = nullptr);
};

// Registers the system-parameter dictionary (number 33).
void RegisterSysInfoDictionary();

} // namespace vcrm
