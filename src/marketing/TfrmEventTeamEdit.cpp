/*
 * Edits one member row of a campaign team, with the contact and the role each chosen from a box or
 * through a dictionary button. The row holds an id and a name for both, and the two small helpers
 * in the constructor keep the name in step with the id. FormShow brings the lists behind the boxes
 * up to date.
 */
#include "marketing/TfrmEventTeamEdit.h"

#include "controls/TWebStyleButton.h"
#include "core/TdmMain.h"
#include "framework/dictionaries/DictionaryForms.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "marketing/TdmMarketing.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Field.h"

#include <QComboBox>

namespace vcrm {

TfrmEventTeamEdit::TfrmEventTeamEdit(QWidget* parent)
    : TfrmEditTemplate(parent)
{
    setObjectName(QStringLiteral("frmEventTeamEdit"));
    if (dmMarketing)
        dsMainEdit()->setDataSet(&dmMarketing->cdEventTeam());
    DialogRows rows(this);
    TWebStyleButton* person = nullptr;
    TWebStyleButton* role = nullptr;
    edtPerson_id = rows.Lookup("edtPerson_id", "eContact:", QStringLiteral("Contact_id"),
                               dmMain ? &dmMain->cdContactLookup() : nullptr, &person, "btnPerson_id");
    edtRole_id = rows.Lookup("edtRole_id", "eRoleInEvent:", QStringLiteral("EventRole_id"),
                             dmMarketing ? &dmMarketing->cdEventRole() : nullptr, &role, "btnRole_id");
    rows.Memo("edtDescription", "Description:", QStringLiteral("Description"));
    // The boxes are bound to the id fields, so the name field is written separately when the user
    // picks an entry. A row that is not being edited is left alone.
    const auto mirror = [this](QComboBox* box, const char* nameField) {
        connect(box, &QComboBox::activated, this, [this, box, nameField] {
            if (DataSet* d = MainDataSet(); d && d->isEditing())
                d->fieldByName(QString::fromLatin1(nameField)).setAsString(box->currentText());
        });
    };
    mirror(edtPerson_id, "ContactName");
    mirror(edtRole_id, "RoleName");
    // The row is asked for at the click, not when the form is built, and without one the button
    // does nothing. Codes and field names are captured by value because the lambda runs long after
    // the constructor has returned.
    const auto pick = [this](TWebStyleButton* button, int code, const char* idField, const char* nameField) {
        connect(button, &QAbstractButton::clicked, this, [this, code, idField, nameField] {
            if (DataSet* d = MainDataSet())
                ShowDictionary(code, d, QString::fromLatin1(idField), QString::fromLatin1(nameField), true, false,
                               false, d->fieldByName(QString::fromLatin1(idField)).asInteger());
        });
    };
    pick(person, 14, "Contact_id", "ContactName");
    pick(role, 53, "EventRole_id", "RoleName");
    SetFocusControl(edtPerson_id);
    resize(420, 220);
}

void TfrmEventTeamEdit::FormShow()
{
    TfrmEditTemplate::FormShow();
    if (dmMain)
        dmMain->RefreshLookups();
    // Roles are opened once and then reused, while the contact lookups are refreshed at each
    // showing.
    if (dmMarketing && !dmMarketing->cdEventRole().isActive())
        dmMarketing->cdEventRole().open();
}

} // namespace vcrm

#include "moc_TfrmEventTeamEdit.cpp"
