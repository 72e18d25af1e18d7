/*
 * Lists one company's activities in a grid and lets the user add, copy, edit and delete them.
 * ShowRecord reopens the shared dataset for a company id and keeps that id, because a new row gets
 * it as Company_id. UpdateButtons works out the button states from Editable and the dataset, and
 * each click handler tests its button again before acting, so the buttons must be refreshed
 * whenever either changes. Grid and edit form work on the same dataset.
 */
#include "customers/TfmCompanyActivities.h"

#include "controls/TWebStyleButton.h"
#include "core/TdmMain.h"
#include "customers/TfrmCompanyActivityEdit.h"
#include "forms/EditFormRoutines.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"

namespace vcrm {

namespace {

// Null while dmMain does not exist; ShowRecord therefore tests the list before using it.
ClientDataSet* activities()
{
    return dmMain ? dmMain->Chain(QStringLiteral("CompanyActivity")).cd : nullptr;
}

} // namespace

TfmCompanyActivities::TfmCompanyActivities(QWidget* Parent)
    : TfmDetailListPage(Parent, QStringLiteral("fmCompanyActivities"), QStringLiteral("fmCompany\\grdIndustry"))
{
    AddButton("btnNewActivity", "Add...", [this] { btnNewActivityClick(); });
    SetDeleteButton(AddButton("btnDeleteActivity", "Delete...", [this] { btnDeleteActivityClick(); }));
    AddButton("btnEditActivity", "Edit...", [this] { btnEditActivityClick(); });
    AddButton("btnCopyActivity", "Copy...", [this] { btnCopyActivityClick(); });
    grdData()->setObjectName(QStringLiteral("grdIndustry"));
    AddColumn("id", "id", false);
    AddColumn("IndustryName", "Industry");
    AddColumn("ActivityTypeName", "Activity type");
    AddColumn("Description", "Description");
    SetList(activities());
    FinishGrid();
    // A double click obeys the Edit button's state, so it does nothing on a record that may not be
    // edited.
    connect(grdData(), &CustomGrid::rowDoubleClicked, this, [this] {
        if (Button(QStringLiteral("btnEditActivity"))->isEnabled())
            Run([this] { btnEditActivityClick(); });
    });
    pnlButtons()->show();
}

void TfmCompanyActivities::ShowRecord(bool Editable, qint64 Id)
{
    this->Editable = Editable && Id > 0;
    m_companyId = Id;
    ClientDataSet* list = List();
    if (list) {
        // Closing and reopening would otherwise show in the bound controls. Both ways out enable
        // them again, and a failed open also refreshes the buttons before the exception goes on.
        list->disableControls();
        try {
            list->close();
            if (Id > 0) {
                // The parameter must be set before open, which runs the query with it. An id of 0
                // or less leaves the list closed and empty of another company's rows.
                list->provider()->paramByName(QStringLiteral("Company_id")).setAsInteger(Id);
                list->open();
            }
        } catch (...) {
            list->enableControls();
            UpdateButtons();
            throw;
        }
        list->enableControls();
    }
    UpdateButtons();
}

void TfmCompanyActivities::UpdateButtons()
{
    // An open list without rows enables Add alone; the other three also need a row to work on.
    const bool add = Editable && ListOpen();
    Button(QStringLiteral("btnNewActivity"))->setEnabled(add);
    Button(QStringLiteral("btnDeleteActivity"))->setEnabled(add && ListHasRows());
    Button(QStringLiteral("btnEditActivity"))->setEnabled(add && ListHasRows());
    Button(QStringLiteral("btnCopyActivity"))->setEnabled(add && ListHasRows());
}

TfrmCompanyActivityEdit* TfmCompanyActivities::EditForm() const
{
    return m_editForm;
}

TfrmCompanyActivityEdit& TfmCompanyActivities::editForm()
{
    // The QPointer turns null if the form is destroyed, so the next command builds a new one.
    if (!m_editForm) {
        m_editForm = new TfrmCompanyActivityEdit(this);
        m_editForm->dsMainEdit()->setDataSet(List());
    }
    return *m_editForm;
}

void TfmCompanyActivities::btnNewActivityClick()
{
    if (!Button(QStringLiteral("btnNewActivity"))->isEnabled())
        return;
    TfrmCompanyActivityEdit& form = editForm();
    // The row is begun before the form opens, so that its Company_id is already filled in when the
    // user starts typing.
    List()->insert();
    List()->fieldByName(QStringLiteral("Company_id")).setAsInteger(m_companyId);
    EditWithEditForm(&form, TranslateText(QStringLiteral("msgAddIndustry")), grdData(), [this] { UpdateButtons(); },
                     false);
}

void TfmCompanyActivities::btnEditActivityClick()
{
    if (Button(QStringLiteral("btnEditActivity"))->isEnabled())
        EditWithEditForm(&editForm(), TranslateText(QStringLiteral("msgEditIndustry")), grdData(),
                         [this] { UpdateButtons(); }, false);
}

void TfmCompanyActivities::btnCopyActivityClick()
{
    if (Button(QStringLiteral("btnCopyActivity"))->isEnabled())
        CopyWithEditForm(&editForm(), TranslateText(QStringLiteral("msgCopyIndustry")), grdData(),
                         [this] { UpdateButtons(); }, false, false);
}

void TfmCompanyActivities::btnDeleteActivityClick()
{
    if (!Button(QStringLiteral("btnDeleteActivity"))->isEnabled())
        return;
    DeleteGridRecords(grdData(), TranslateText(QStringLiteral("msgDelIndustry")));
    // Deleting the last row must also disable Delete, Edit and Copy.
    UpdateButtons();
}

} // namespace vcrm

#include "moc_TfmCompanyActivities.cpp"
