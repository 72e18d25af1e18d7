#pragma once

#include "forms/TfrmEditTemplate.h"

#include <QVariant>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace vcrm {

class DataSet;

// "User properties" of a contact: the worker and administrator flags and the
// login password, edited on the contact card's own row.
//
// The stored password is never read nor shown: both boxes open empty, and
// an empty box on OK keeps the stored password (the row's Passwd stays Null,
// which the contact writer reads as "unchanged"). A typed password goes into
// Passwd, which the writer stores as the salted hash the login checks. The
// flags and the password are written only for administrators: the record
// writer refuses them for anyone else, whatever form sends the row.
class TfrmUserProperty : public TfrmEditTemplate
{
    Q_OBJECT
public:
    explicit TfrmUserProperty(QWidget* parent = nullptr);

    QCheckBox* chWorker() const { return m_chWorker; }
    QCheckBox* chAdmin() const { return m_chAdmin; }
    QLineEdit* edtPassword() const { return m_edtPassword; }
    QLineEdit* edtPassword2() const { return m_edtPassword2; }

    // Edits the flags and the password of the current row of Data (being
    // inserted or edited). Cancel puts the flags and Passwd back as they were.
    // FlagsEditable is false for non-administrators and for the special user.
    int Execute(DataSet& Data, bool FlagsEditable);

    // Why a password cannot be taken (a message key), or empty when it can.
    // NewWorker: the contact becomes a worker now, so an empty password would
    // leave a login without one.
    static QString PasswordProblem(const QString& Password, const QString& Confirmation, bool NewWorker);

protected:
    void FormShow() override;
    void btnOKClick() override;
    void FormClose() override;

private:
    void buildControls();
    void UpdateControls();
    bool becomesWorker() const;

    QCheckBox* m_chWorker;     // child
    QCheckBox* m_chAdmin;      // child
    QLabel* m_lblPassword;     // child
    QLineEdit* m_edtPassword;  // child
    QLabel* m_lblPassword2;    // child
    QLineEdit* m_edtPassword2; // child
    bool m_flagsEditable = false;
    // the row's values when the dialog opened, for Cancel
    QVariant m_oldWorker;
    QVariant m_oldAdmin;
    QVariant m_oldPassword;
};

} // namespace vcrm
