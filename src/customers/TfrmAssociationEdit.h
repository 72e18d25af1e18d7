#pragma once

#include "customers/AssociationSides.h"
#include "forms/TfrmEditTemplate.h"

#include <QPointer>

class QComboBox;
class QLabel;
class QPlainTextEdit;

namespace vcrm {

class LookupComboBoxBinding;
class TWebStyleButton;

// One association of the card's record (A) with another contact or company
// (B), read as two sentences: A is (A's role) for B, and B is (B's role) for
// A. Which columns of the row each part edits depends on the row's kind and
// on which side the card is (SetSubject before the dialog shows). OK needs B.
class TfrmAssociationEdit : public TfrmEditTemplate
{
    Q_OBJECT
public:
    explicit TfrmAssociationEdit(QWidget* Parent = nullptr);

    // The card's kind and record, for the next show.
    void SetSubject(bool ContactPage, qint64 SubjectId);

    QLabel* lblSubjectName() const { return m_aName; }
    QLabel* lblOtherName() const { return m_bName; }
    QLabel* lblSubjectName2() const { return m_aName2; }
    QComboBox* edtSubjectRole() const { return m_aRole; }
    QComboBox* edtOther() const { return m_b; }
    QComboBox* edtOtherRole() const { return m_bRole; }
    TWebStyleButton* btnOther() const { return m_btnB; }
    // The columns the dialog binds now (for the current row).
    const TAssociationParty& SubjectSide() const { return m_a; }
    const TAssociationParty& OtherSide() const { return m_bSide; }

protected:
    void FormShow() override;
    void btnOKClick() override;

private:
    void bind();
    void showNames();
    void otherChosen();
    void pickOther();
    void roleChosen(QComboBox* Box, const QString& RoleIdColumn);
    void pickRole(const QString& RoleIdColumn);

    bool m_contactPage = false;
    qint64 m_subject = 0;
    TAssociationParty m_a;
    TAssociationParty m_bSide;
    QLabel* m_aName;
    QLabel* m_bName;
    QLabel* m_aName2;
    QComboBox* m_aRole;
    QComboBox* m_b;
    QComboBox* m_bRole;
    TWebStyleButton* m_btnARole;
    TWebStyleButton* m_btnB;
    TWebStyleButton* m_btnBRole;
    QPlainTextEdit* m_description;
    // the bindings of the current row's columns, made anew on each show
    QPointer<LookupComboBoxBinding> m_aRoleBinding;
    QPointer<LookupComboBoxBinding> m_bBinding;
    QPointer<LookupComboBoxBinding> m_bRoleBinding;
};

} // namespace vcrm
