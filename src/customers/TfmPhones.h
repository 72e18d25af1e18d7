#pragma once

#include "callcentre/TCallDetails.h"
#include "customers/TfmDetailListPage.h"

#include <QPointer>

#include <functional>

namespace vcrm {

class DataSet;
class TfrmPhonesEdit;

// The phone numbers of one company or contact with their types, on the
// phones page of the Companies and Contacts sections. The lists are the
// phone module's (TdmCallCenter), which writes each row with its digits;
// Dial hands the current number to the call centre's dial panel and shows
// only while the call centre is connected.
class TfmPhones : public TfmDetailListPage
{
    Q_OBJECT
public:
    // Kind: 0 contacts, 1 companies (the kind ShowRecord uses). IsEmployee
    // tells, for a contact, whether he is an employee.
    TfmPhones(QWidget* Parent, int Kind, std::function<bool(qint64 Id)> IsEmployee = {});
    ~TfmPhones() override;

    // IDetailPage: SetSubject with the page's kind.
    void ShowRecord(bool Editable, qint64 Id) override;

    void SetSubject(int Kind, qint64 SubjectId, bool CanEdit, bool IsEmployee);
    void SetKind(int Kind);
    void SetSubjectId(qint64 Id);
    void SetCanEdit(bool Value);
    bool CanAdd() const;
    bool HasRows() const;
    void UpdateButtons() override;
    QString GetPhoneTable() const;
    QString GetLinkField() const;

    int Kind() const { return m_kind; }
    qint64 SubjectId() const { return m_subjectId; }
    bool IsEmployee() const { return m_isEmployee; }
    bool CanEdit() const { return m_canEdit; }

    void btnNewClick();
    void btnEditClick();
    void btnCopyClick();
    void btnDeleteClick();
    void btnCallClick();
    TfrmPhonesEdit* EditForm() const;

    // The number Dial dials: the row's digits, or the number as typed when
    // the row has none (rows of older versions).
    static QString DialNumber(const DataSet& Row);
    // Who is dialled: the company, an employee or a contact.
    static TDialSubjectType DialSubject(int Kind, bool IsEmployee);

private:
    TfrmPhonesEdit& editForm();
    bool edit(const char* Caption, bool Insert);

    int m_kind = 0;
    int m_pageKind = 0;
    qint64 m_subjectId = -1;
    bool m_isEmployee = false;
    bool m_canEdit = true;
    std::function<bool(qint64)> m_employee;
    QPointer<TfrmPhonesEdit> m_editForm; // child window, made on first use
};

} // namespace vcrm
