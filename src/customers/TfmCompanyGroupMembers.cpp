/*
 * Lists the groups a company belongs to and removes it from the chosen ones. ShowRecord reopens
 * the list for a company id, UpdateButtons enables Delete only for an editable company with rows,
 * and a successful delete calls the callback given to the constructor so that the owner can
 * refresh what depends on memberships.
 */
#include "customers/TfmCompanyGroupMembers.h"

#include "controls/TWebStyleButton.h"
#include "core/TdmMain.h"
#include "forms/EditFormRoutines.h"
#include "forms/GridRoutines.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridColumn.h"
#include "platform/i18n/TranslateText.h"

namespace vcrm {

TfmCompanyGroupMembers::TfmCompanyGroupMembers(QWidget* Parent, std::function<void()> Changed)
    : TfmDetailListPage(Parent, QStringLiteral("fmCompanyGroupMembers"), QStringLiteral("fmContact\\grdGroup"))
    , m_changed(std::move(Changed))
{
    SetDeleteButton(AddButton("btnDeleteGroupMember", "Delete...", [this] { btnDeleteGroupMemberClick(); }));
    grdData()->setObjectName(QStringLiteral("grdGroup"));
    AddColumn("id", "id", false);
    AddColumn("Name", "Group");
    AddColumn("IsPrivate", "Private", true, ColumnKind::Check);
    // Without dmMain the page has no list, and ShowRecord then only updates the buttons.
    SetList(dmMain ? dmMain->Chain(QStringLiteral("CompanyInGroup")).cd : nullptr);
    FinishGrid();
    pnlButtons()->show();
}

void TfmCompanyGroupMembers::ShowRecord(bool Editable, qint64 Id)
{
    this->Editable = Editable && Id > 0;
    ClientDataSet* list = List();
    if (list) {
        // The controls are enabled again on both ways out, since open can throw and would
        // otherwise leave the grid frozen.
        list->disableControls();
        try {
            list->close();
            if (Id > 0) {
                // the user's own private groups come with the public ones (the list's BeforeOpen)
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

void TfmCompanyGroupMembers::UpdateButtons()
{
    Button(QStringLiteral("btnDeleteGroupMember"))->setEnabled(Editable && ListHasRows());
}

void TfmCompanyGroupMembers::btnDeleteGroupMemberClick()
{
    if (!Button(QStringLiteral("btnDeleteGroupMember"))->isEnabled())
        return;
    // A count of 0 or 1 asks about one group, 2 or more asks about several.
    const QString question = GetGridSelectedCount(grdData()) < 2
        ? QStringLiteral("msgDoYouWantToDeleteCompFromGroup")
        : QStringLiteral("msgDoYouWantToDeleteCompFromGroups");
    // The callback may be empty, hence the test; it is skipped when DeleteGridRecords returns
    // false.
    if (DeleteGridRecords(grdData(), TranslateText(question)) && m_changed)
        m_changed();
    UpdateButtons();
}

} // namespace vcrm

#include "moc_TfmCompanyGroupMembers.cpp"
