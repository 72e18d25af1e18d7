/*
 * Builds the dialog for one group row by adding a dynamic checkbox to the inherited section group
 * editor and binding it to the row's IsFiltered field. Showing the form or toggling either
 * checkbox runs UpdateEnabled, which locks the editors by user and private flag. OK passes through
 * DynamicAllowed first, which looks up how the group is used and holds back the inherited OK
 * handling when a dynamic group is still in use.
 */
#include "framework/groups/TfrmGroupEdit.h"

#include "controls/ControlTypes.h"
#include "core/MessageDlg.h"
#include "core/ServiceRoutines.h"
#include "platform/data/SqlQuery.h"
#include "core/TdmMain.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/bindings/CheckBoxBinding.h"
#include "platform/i18n/TranslateText.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace vcrm {

TfrmGroupEdit::TfrmGroupEdit(QWidget* parent)
    : TfrmSectionGroupEdit(parent)
{
    setObjectName(QStringLiteral("frmGroupEdit"));
    m_chDynamic = new QCheckBox(TranslateText(QStringLiteral("eDynamicGroup")), pnlControls());
    m_chDynamic->setObjectName(QStringLiteral("chDynamic"));
    if (auto* form = qobject_cast<QFormLayout*>(pnlControls()->layout()))
        form->addRow(QString(), m_chDynamic);
    new CheckBoxBinding(m_chDynamic, dsMainEdit(), QStringLiteral("IsFiltered"));
    connect(chPrivate(), &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
    connect(m_chDynamic, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
    resize(420, 320);
}

void TfrmGroupEdit::UpdateEnabled()
{
    // only administrators rename a public group
    const bool editable = chPrivate()->isChecked() || CurrentUserIsAdmin;
    // A non-administrator with the private box ticked can edit the name, description and dynamic
    // flag but not the private box itself; with it unticked all four are locked.
    chPrivate()->setEnabled(CurrentUserIsAdmin);
    edtName()->setEnabled(editable);
    edtDescription()->setEnabled(editable);
    m_chDynamic->setEnabled(editable);
}

void TfrmGroupEdit::FormShow()
{
    TfrmSectionGroupEdit::FormShow();
    // The toggled signals fire only when a box changes state, so a row that changes neither box
    // still needs this call.
    UpdateEnabled();
}

bool TfrmGroupEdit::DynamicAllowed()
{
    DataSet* data = MainDataSet();
    if (!data || !m_chDynamic->isChecked() || !dmMain)
        return true;
    const Field* idField = data->findField(QStringLiteral("id"));
    const qint64 id = idField && !idField->isNull() ? idField->asInteger() : -1;
    if (id < 0)
        return true; // a new group has no members yet
    // The data set's address tells which list is edited. Both results are read through the same
    // codes below, so 1 from either gives the must-be-empty message.
    const int usage = data == &dmMain->cdGroup() ? dmMain->FindGroupUsage(id)
                                                  : dmMain->HasRows(QStringLiteral("cm_CompanyInGroup"),
                                                                    QStringLiteral("CompanyGroup_id"), id);
    QString message;
    if (usage == 1) {
        message = TranslateText(QStringLiteral("msgCantMakeDynamicGroup_GroupMustBeEmpty"));
    } else if (usage == 4) {
        message = TranslateText(QStringLiteral("Exist user witch have default rights for this group"));
    } else if (usage >= 2 && usage <= 10) {
        // Indexed by the usage code: 2 gives Contact, 5 Order, 10 Task. Slots 0, 1 and 4 are blank
        // because this branch excludes them; raising the upper bound needs more words here.
        static const char* const kWords[] = {"", "", "Contact", "Company", "", "Order", "Marketing",
                                             "E-Mail", "Product", "Opportunity", "Task"};
        message = TranslateText(QStringLiteral("Section/Lookup %S contain record with access rights for current group."))
                      .replace(QStringLiteral("%S"), TranslateText(QString::fromLatin1(kWords[usage])));
    }
    if (message.isEmpty())
        return true;
    ShowMessageDlg(message, mtWarning, MsgButtons::OK, 0, mbOK);
    return false;
}

void TfrmGroupEdit::btnOKClick()
{
    // the boxes' values reach the row first
    QApplication::processEvents();
    if (!DynamicAllowed())
        return;
    TfrmSectionGroupEdit::btnOKClick();
}

} // namespace vcrm

#include "moc_TfrmGroupEdit.cpp"
