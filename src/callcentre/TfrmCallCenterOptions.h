#pragma once

#include "CallCenter.hh"
#include "forms/TfrmEditTemplate.h"
#include "platform/widgets/RefillingComboBox.h"

#include <QComboBox>
#include <QVariantMap>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTableWidget;

namespace vcrm {

class Orb;
class TCallProcessor;
class TWebPageControl;

// A pick list that runs a step just before its drop-down opens.
class TOptionsPickList : public QComboBox
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    std::function<void()> beforePopup;
    void showPopup() override;
};

// The workstation's call-centre options: the call centre on or off, the
// server and the line (TAPI device), the defaults of call registration and
// the other options. OK applies them to the call processor (reconnecting
// when the server settings changed, reopening the line in any case) and
// saves them.
class TfrmCallCenterOptions : public TfrmEditTemplate
{
    Q_OBJECT
public:
    explicit TfrmCallCenterOptions(QWidget* parent = nullptr);
    ~TfrmCallCenterOptions() override;

    void SetPage(int PageIndex);
    bool LinesNeedReload() const { return m_linesNeedReload; }
    // Lists the lines of the server the dialog's settings name.
    void LoadLines();
    void EnableControls();

    TWebPageControl* pcOptions;
    QCheckBox* cbEnableCallCenter;
    QRadioButton* rbServerTypeLocal;
    QRadioButton* rbServerTypeDistributed;
    QLabel* lblServerName;
    QLineEdit* edServerName;
    TOptionsPickList* edtTapiDevices;
    QLabel* lblLoadingWarning;
    // incoming first, in the order phone type, task type, priority, state,
    // result, contact role
    RefillingComboBox* edtIncomingCallPhoneType;
    RefillingComboBox* edtIncomingCallTaskType;
    RefillingComboBox* edtIncomingCallTaskPriority;
    RefillingComboBox* edtIncomingCallTaskState;
    RefillingComboBox* edtIncomingCallTaskResult;
    RefillingComboBox* edtIncomingCallTaskContactRole;
    RefillingComboBox* edtOutgoingCallPhoneType;
    RefillingComboBox* edtOutgoingCallTaskType;
    RefillingComboBox* edtOutgoingCallTaskPriority;
    RefillingComboBox* edtOutgoingCallTaskState;
    RefillingComboBox* edtOutgoingCallTaskResult;
    RefillingComboBox* edtOutgoingCallTaskContactRole;
    QCheckBox* cbSwitchToPause;
    QCheckBox* cbShowTrayToolTip;
    QCheckBox* cbFixInnerIncomingCalls;
    QCheckBox* cbFixInnerOutgoingCalls;
    QCheckBox* cbAutoCompleteCalls;

protected:
    void btnOKClick() override;

private:
    int serverType() const;
    // Whether the dialog's server settings name the server of the processor.
    bool namesProcessorsServer() const;
    // The line OK opens again on the processor's server, -1 on another one.
    int processorsLine() const;
    void serverChanged();
    // The lines of the server `Host` names (asked as AwaitCallCenterServer
    // does), the one of SelectedId chosen.
    void fillLines(CallCenter::Lines_ptr Lines, const QString& Host, int SelectedId);
    void fillResults(RefillingComboBox* Results, QComboBox* Types, int Selected);
    QList<QWidget*> pageControls() const;

    bool m_linesNeedReload = true;
    bool m_startedOrb = false; // this dialog started the process's ORB to list lines
};

// The operators registered on the server, with their status, computer and
// line; Refresh reads them again, a double click is OK.
class TfrmCallCenterOperators : public TfrmEditTemplate
{
    Q_OBJECT
public:
    explicit TfrmCallCenterOperators(QWidget* parent = nullptr);

    // The ID of the current row, -1 for an empty list.
    int GetSelectedID() const;
    void LoadOperators();

    QLabel* lblOperators;
    QTableWidget* grdOperators;
    QPushButton* btnRefresh;

private:
    void fitOperatorColumns();
};

// Refills a table with one row per operator of the container (ID, Name,
// Status, StatusName, ComputerName, LineName, LinePhoneNumner) and puts the
// current row on the first, or on the operator of LocateID (-1 none). The
// server `Host` names is asked as AwaitCallCenterServer does; its failures and
// the user's Cancel are thrown, the table left as it was.
void FillOperatorsDataSet(const Orb& ORB, QTableWidget* DataSet, CallCenter::Operators_ptr Container, int LocateID,
                          const QString& Host);

} // namespace vcrm
