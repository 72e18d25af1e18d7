#pragma once

#include "callcentre/ICallViews.h"
#include "callcentre/TCallProcessor.h"
#include "framework/templates/TfmExtraTemplate.h"

class QComboBox;
class QLabel;
class QRadioButton;
class QToolButton;

namespace vcrm {

class TCallPickEdit;
class TCallProcessor;

// The dial panel on the extra panel: a call to a typed number (with the
// history of dialled numbers) or to a stored phone of an employee, a contact
// or a company; it also serves the second leg of a transfer and shows what
// becomes of the call being dialled. At most one exists (fmCallCenterDial).
class TfmCallCenterDial : public TfmExtraTemplate, public ICallCenterDial
{
    Q_OBJECT
public:
    explicit TfmCallCenterDial(TWebTabSheet* Sheet);
    ~TfmCallCenterDial() override;

    // ---- the call processor's view of the panel
    QObject* Object() override { return this; }
    int CallID() const override { return m_callId; }
    void SetCallID(int CallID) override;
    void SetDialType(TDialSubjectType Type) override;
    TDialSubjectType DialType() const override { return GetDialType(); }
    void SelectSubject(int SubjectID) override;
    void SetPhone(const QString& Phone) override;
    void SetTaskID(int TaskID) override { m_taskId = TaskID; }
    int TaskID() const { return m_taskId; }
    int MessageType() const override { return TfmExtraTemplate::MessageType(); }
    void SetMessage(const QString& Text, int Type) override;
    void SetTabVisible(bool Visible) override { TfmExtraTemplate::SetTabVisible(Visible); }
    void UpdateContents() override { UpdateControls(); }
    void Close() override;

    // ---- the template's
    void UpdateControls() override;
    void UpdateTab() override;

    TDialSubjectType GetDialType() const;
    // The number to dial in the current mode, trimmed.
    QString GetPhone() const override;
    void SelectEmployee(int Id);
    void SelectContact(int Id);
    void SelectCompany(int Id);
    void LoadPhoneHistory();
    void SavePhoneHistory();
    // The registry key of the history.
    static QString PhoneHistoryKey();

    void Dial();
    void Cancel();

    QLabel* lblSelectCallType;
    QRadioButton* rbPhoneNumberDial;
    QRadioButton* rbEmployeeDial;
    QRadioButton* rbContactDial;
    QRadioButton* rbCompanyDial;
    QComboBox* edPhoneNumber;
    TCallPickEdit* edEmployee;
    QComboBox* edEmployeePhone;
    TCallPickEdit* edContact;
    QComboBox* edContactPhone;
    TCallPickEdit* edCompany;
    QComboBox* edCompanyPhone;
    QToolButton* btnDial;
    QToolButton* btnCancel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TCallProcessor* processor() const;
    QRadioButton* radioOf(TDialSubjectType Type) const;
    TCallPickEdit* subjectOf(TDialSubjectType Type) const;
    QComboBox* phonesOf(TDialSubjectType Type) const;
    TDialSubjectType modeOf(QObject* field) const;
    void moveFocus();
    // Fills a subject list: the typed text searched (SearchText), or the
    // subject of an id (Id not -1), or all.
    void fillSubjects(TDialSubjectType Type, const QString& SearchText, int Id);
    void selectSubject(TDialSubjectType Type, int Id);
    int subjectId(TDialSubjectType Type) const;
    void loadPhones(TDialSubjectType Type);
    // What the line says of a call, false without a line or an answer.
    bool lineSays(std::function<bool(const TCallProcessor::TServer&)> ask);

    // The panel's call on the server of now; 0 once the connection changed
    // (the id would name another call of the new server).
    int currentCall() const;
    int m_callId = 0;
    quint64 m_callConnection = 0; // the server connection m_callId belongs to
    int m_taskId = -1; // the task the next Dial is for; that Dial spends it
    bool m_updating = false;
};

// The open dial panel, nullptr without one.
extern TfmCallCenterDial* fmCallCenterDial;

} // namespace vcrm
