/*
 * Builds the dialog that edits one row of the participant data set: two lookup boxes, each with a
 * button that opens a dictionary, and a description memo. The boxes are bound to id fields, while
 * the row also carries the contact's and the role's name as text, so the handlers here copy the
 * name whenever the user picks another entry. Names are written only while the row is in an edit
 * state. The role list is opened when the dialog is shown, not when it is built.
 */
#include "tasks/TfrmContactInTaskEdit.h"

#include "controls/TWebStyleButton.h"
#include "core/TdmMain.h"
#include "framework/dictionaries/DictionaryForms.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/i18n/TranslateText.h"
#include "tasks/TdmTask.h"

#include <QComboBox>

namespace vcrm {

TfrmContactInTaskEdit::TfrmContactInTaskEdit(QWidget* parent)
    : TfrmEditTemplate(parent)
{
    setObjectName(QStringLiteral("frmContactInTaskEdit"));
    setWindowTitle(TranslateText(QStringLiteral("msgAddContactToTask")));
    dsMainEdit()->setDataSet(dmTask ? &dmTask->cdContactInTask() : nullptr);
    DialogRows rows(this);
    TWebStyleButton* button = nullptr;
    edtPerson_id = rows.Lookup("edtPerson_id", "eContact:", QStringLiteral("Contact_id"),
                               dmMain ? &dmMain->cdContactLookup() : nullptr, &button, "btnPerson_id");
    connect(edtPerson_id, &QComboBox::activated, this, [this] { ContactChanged(); });
    // Only a result above 0 counts as a choice; after it the name is read again for the new id.
    connect(button, &QAbstractButton::clicked, this, [this] {
        if (ShowDictionary(14, MainDataSet(), QStringLiteral("Contact_id"), QStringLiteral("ContactName"), true, false,
                           false, 0)
            > 0)
            ContactChanged();
    });
    edtTaskRole_id = rows.Lookup("edtTaskRole_id", "eRoleInTask:", QStringLiteral("TaskRole_id"),
                                 dmTask ? &dmTask->cdTaskRole() : nullptr, &button, "btnTaskRole_id");
    // Qt emits activated for the user's own choice and not when code sets the index, so filling
    // the box from the row does not write RoleName.
    connect(edtTaskRole_id, &QComboBox::activated, this, [this] {
        if (DataSet* row = MainDataSet(); row && row->isEditing())
            row->fieldByName(QStringLiteral("RoleName")).setAsString(edtTaskRole_id->currentText());
    });
    connect(button, &QAbstractButton::clicked, this, [this] {
        ShowDictionary(25, MainDataSet(), QStringLiteral("TaskRole_id"), QStringLiteral("RoleName"), true, false,
                       false, 0);
    });
    rows.Memo("edtDescription", "eDescription:", QStringLiteral("Description"));
    SetFocusControl(edtPerson_id);
    resize(420, 260);
}

void TfrmContactInTaskEdit::ContactChanged()
{
    DataSet* row = MainDataSet();
    if (!row || !row->isEditing())
        return;
    // The name comes from the contact lookup by id. With a null id, a closed lookup or an id the
    // lookup does not hold, the variant stays invalid and the text shown in the box is stored
    // instead.
    const Field& contact = row->fieldByName(QStringLiteral("Contact_id"));
    QVariant name;
    if (dmMain && !contact.isNull() && dmMain->cdContactLookup().isActive())
        name = dmMain->cdContactLookup().lookup(QStringLiteral("ID"), contact.value(), QStringLiteral("Name"));
    row->fieldByName(QStringLiteral("ContactName")).setValue(name.isValid() ? name : QVariant(edtPerson_id->currentText()));
}

void TfrmContactInTaskEdit::FormShow()
{
    TfrmEditTemplate::FormShow();
    // A role list that is already open is used as it stands, without being read again.
    if (dmTask && !dmTask->cdTaskRole().isActive())
        dmTask->cdTaskRole().open();
    if (edtPerson_id->isEnabled() && isVisible())
        edtPerson_id->setFocus();
}

} // namespace vcrm

#include "moc_TfrmContactInTaskEdit.cpp"
