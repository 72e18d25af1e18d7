#pragma once

#include "callcentre/ICallViews.h"
#include "callcentre/TCallProcessor.h"
#include "framework/templates/TfmExtraTemplate.h"

#include <QComboBox>
#include <QDateTime>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class QWidget;

namespace vcrm {

class RichTextEdit;
class TCallProcessor;
class TfmAddInfoInner;

// A pick list that says when its drop-down is about to open and when the
// user types into it (the keys that type a name: letters, digits, Space,
// Backspace, Delete, Escape).
class TCallPickEdit : public QComboBox
{
    Q_OBJECT
public:
    explicit TCallPickEdit(QWidget* parent = nullptr);
    void showPopup() override;
    // The id of the chosen item; with none chosen the item whose text equals
    // the field's text, letter case ignored; else -1.
    int PickID() const;
    // Whether the field shows the text of its chosen item.
    bool ShowsChosenItem() const;
    // The id of the chosen item while the field shows its text, else -1.
    int ChosenID() const;
    // Shows Text; the item of KeptID is chosen again when the list holds it
    // under that text (another item of the same name is another record).
    void ShowText(const QString& Text, int KeptID);
    // The company of an item, shown beside its name in the drop-down.
    static constexpr int CompanyRole = Qt::UserRole + 1;
    // An item as the drop-down shows it: its name, with its company when set.
    QString ShownText(int Index) const;

Q_SIGNALS:
    void popupAboutToShow();
    void typed();
    void left();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool leaves(const QFocusEvent& event) const;
};

// Contacts of the same name in the list are told apart by their company,
// shown beside the name in the drop-down (the field keeps the name alone).
void ShowCompaniesOfNamesakes(TCallPickEdit* Contacts);

// One call's tab on the extra panel: the direction and number, the contact
// and company found for the number (corrected or created by the operator),
// subject, notes, the task's additional information, and the call's
// commands: Connect, Hold, Transfer, Complete and Complete and create.
class TfmCallDetails : public TfmExtraTemplate, public ICallDetailsFrame
{
    Q_OBJECT
public:
    explicit TfmCallDetails(TWebTabSheet* Sheet);
    ~TfmCallDetails() override;

    // ---- the call processor's view of the tab
    QObject* Object() override { return this; }
    int CallID() const override { return m_callId; }
    bool TabVisible() const override;
    void SetTabVisible(bool Visible) override;
    TCallDetails Details() const override { return const_cast<TfmCallDetails*>(this)->GetDetails(); }
    void Assign(const TCallDetails& Details) override;
    void SetPhone(const QString& Phone) override;
    void UpdateContents() override { UpdateControls(); }
    void CompleteCallDialog() override;

    // ---- the template's
    void UpdateControls() override;
    void UpdateTab() override;

    TCallDetails GetDetails();
    void SetDirection(bool IsOutgoing);
    void SelectContact(int Id);
    void SelectCompany(int Id);
    int GetHoldType();
    void SetHoldType(int HoldType);
    void UpdateButtons();
    void ResolveContact(const QString& Text, bool FillCompany);
    void ResolveCompany(const QString& Text, bool FillContacts);

    // The commands (the buttons, the keys and the tab's menu run these).
    void Connect();
    // Tag 1 registers the call after ending it, 0 only ends it.
    void Complete(int Tag);
    // Tag 1 holds the call, 2 holds it for a transfer; the pressed one
    // releases it.
    void Hold(int Tag);

    QString Phone() const { return m_phone; }
    bool IsOutgoing() const { return m_isOutgoing; }
    int ContactID() const { return m_contactId; }
    int CompanyID() const { return m_companyId; }
    QDateTime StartTime() const { return m_startTime; }

    QWidget* pnlAddPhone;
    QCheckBox* chkAddPhone;
    QLabel* lblAddPhone; // its caption, wrapped in a narrow panel
    QWidget* pnlButtons;
    QToolButton* btnConnect;
    QToolButton* btnCompleteAndCreate;
    QToolButton* btnHold;
    QToolButton* btnTransfer;
    QToolButton* btnComplete;
    QLabel* lblPhoneNumber;
    TCallPickEdit* edtContact;
    QToolButton* btnContact;
    QToolButton* btnGoToContact;
    QCheckBox* chkCreateContact;
    TCallPickEdit* edtCompany;
    QToolButton* btnCompany;
    QToolButton* btnGoToCompany;
    QCheckBox* chkCreateCompany;
    QLineEdit* edtSubject;
    RichTextEdit* edtContent;
    TfmAddInfoInner* AddInfoFrame;
    QMenu* pmnuCaption;
    QAction* miComplete;
    QAction* acnConnect;
    QAction* acnCompleteAndCreate;
    QAction* acnComplete;
    QAction* acnHold;
    QAction* acnTransfer;

private:
    bool onCurrentConnection() const;
    TCallProcessor* processor() const;
    void fillContactsByName(const QString& Text);
    void fillCompaniesByName(const QString& Text);
    void fillContactsOfCompany(int CompanyId);
    void setTypedContent(const QString& Content);
    // Whether the notes typed over the call's task's notes may be written:
    // when another user changed the task's notes since the tab showed them,
    // the operator is asked as an edit dialog asks. False when he goes back
    // to the tab (his notes stay) or takes the stored notes (they show).
    bool notesMayBeWritten();

    QString m_phone;
    int m_callId = 0;
    bool m_isOutgoing = false;
    // the contact and company chosen or found, kept by id while their field
    // shows the text they were chosen or found with
    int m_contactId = -1;
    QString m_contactText;
    int m_companyId = -1;
    QString m_companyText;
    QDateTime m_startTime;
    bool m_contactTyped = false;
    bool m_companyTyped = false;
    // the names the last look-up by the number showed (empty: none): a field
    // showing another name shows the operator's choice, which a later
    // look-up that finds nobody keeps
    QString m_contactLookedUp;
    QString m_companyLookedUp;
    // The operator typed or chose in the field (or its Create box) since the
    // tab opened: what an event fills in again leaves it as he made it. The
    // subject and the notes tell it by their own modified flags.
    bool m_contactEdited = false;
    bool m_companyEdited = false;
    bool m_assigned = false; // a call was given to the tab: a later one fills it again
    int m_taskType = 0;
    // the task whose notes the tab shows, and those notes and the task's
    // edit stamp as they were read: what "changed meanwhile" is told from
    int m_notesTask = -1;
    QString m_notesRead;
    QVariant m_notesEdited;
    bool m_filling = false; // the frame fills its fields itself: no refresh per change
    bool m_completing = false; // Complete runs
    // the operator ended the call with Complete or Complete and create (its
    // registration may have failed since): its end asks him nothing more
    bool m_completedByOperator = false;
};

// Registers the call tab, the dial panel and the two dialogs with the call
// processor (the module's registration calls it).
void RegisterCallCentreViews();

} // namespace vcrm
