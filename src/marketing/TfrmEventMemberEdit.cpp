/*
 * Lets the user choose whom to add to a target audience: a contact group, a company group, picked
 * contacts or picked companies. Four radio buttons hold the choice, and m_sources pairs each with
 * its list, so that a click in a list checks its button and the colours follow the buttons.
 * FormShow loads or rereads the lists, and Request turns the checked source and its list's
 * selection into a TAudienceRequest.
 */
#include "marketing/TfrmEventMemberEdit.h"

#include "core/DataChain.h"
#include "core/ServiceRoutines.h"
#include "core/TdmMain.h"
#include "core/TdmMainSql.h"
#include "forms/GridRoutines.h"
#include "framework/groups/TGroupTreeRules.h"
#include "framework/groups/TfmGroupsTemplate.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/TreeList.h"
#include "platform/i18n/TranslateText.h"

#include <QEvent>
#include <QGridLayout>
#include <QRadioButton>

namespace vcrm {

namespace {

ClientDataSet* groupList(QObject* owner, const char* name, const char* sql)
{
    const DataChain chain = MakeDataChain(owner, QString::fromLatin1(name), QString::fromLatin1(sql), false);
    // The user id is bound in the before-open handler, not at construction, so an opening takes
    // the value CurrentUserID has at that moment.
    SetChainBeforeOpen(chain, [](SqlQuery& provider) {
        provider.paramByName(QStringLiteral("Contact_id")).setAsInteger(CurrentUserID);
    });
    return chain.cd;
}

// Ids of the grid's selected rows; the list is empty when the grid has no data set, or a closed or
// empty one. Values that are not positive numbers are dropped: a selection of 7, null and 9 gives
// 7 and 9.
QList<qint64> pickedIds(const DataGrid& Grid)
{
    QList<qint64> ids;
    if (!Grid.dataSet() || !Grid.dataSet()->isActive() || Grid.dataSet()->isEmpty())
        return ids;
    for (const QVariant& id : GetSelectedValues(Grid, QStringLiteral("id"), false))
        if (id.toLongLong() > 0)
            ids << id.toLongLong();
    return ids;
}

} // namespace

TfrmEventMemberEdit::TfrmEventMemberEdit(QWidget* parent)
    : TfrmEditTemplate(parent)
{
    setObjectName(QStringLiteral("frmEventMemberEdit"));
    setWindowTitle(TranslateText(QStringLiteral("Target audience")));
    m_contactGroups = groupList(this, "ContactGroup", mainsql::kGroup);
    m_companyGroups = groupList(this, "CompanyGroup", mainsql::kCompanyGroup);

    auto* layout = new QGridLayout(pnlControls());
    const auto radio = [this](const char* name, const char* caption) {
        auto* r = new QRadioButton(TranslateText(QString::fromLatin1(caption)), pnlControls());
        r->setObjectName(QString::fromLatin1(name));
        // A change of choice fires this twice, once for the button switched off and once for the
        // one switched on; the second pass leaves the final colours.
        connect(r, &QRadioButton::toggled, this, [this] { UpdateListColours(); });
        return r;
    };
    rbContactGroup = radio("rbContactGroup", "eGroupOfContacts");
    rbCompanyGroup = radio("rbCompanyGroup", "eGroupOfCompanies");
    rbContact = radio("rbContact", "eContacts");
    rbCompany = radio("rbCompany", "eCompanies");
    // The buttons share one parent, so Qt keeps them exclusive. This first check already calls
    // UpdateListColours, which finds m_sources still empty and does nothing; the lists get their
    // colours in FormShow.
    rbContactGroup->setChecked(true);

    const auto tree = [this](const char* name) {
        auto* holder = new QWidget(pnlControls());
        auto* t = new TfmGroupsTemplate(holder);
        t->setObjectName(QString::fromLatin1(name));
        t->SetReadOnly(true);
        t->SetDragEnabled(false);
        return t;
    };
    tlContactGroup = tree("tlContactGroup");
    tlCompanyGroup = tree("tlCompanyGroup");

    const auto grid = [this](const char* name, const char* caption, ClientDataSet* data, bool contacts) {
        auto* g = new DataGrid(pnlControls());
        g->setObjectName(QString::fromLatin1(name));
        g->setKeyField(QStringLiteral("id"));
        g->setMultiSelect(true);
        g->setGroupPanelVisible(false);
        GridColumn column;
        column.fieldName = QStringLiteral("Name");
        column.caption = TranslateText(QString::fromLatin1(caption));
        column.width = 220;
        g->addColumn(column);
        if (contacts) {
            const char* const extra[][2] = {
                {"CompanyName", "Company"}, {"DepartmentName", "DepartmentName"}, {"EMailAddress1", "EMailAddress1"}};
            for (const auto& f : extra) {
                GridColumn c;
                c.fieldName = QString::fromLatin1(f[0]);
                c.caption = TranslateText(QString::fromLatin1(f[1]));
                c.width = 140;
                g->addColumn(c);
            }
        }
        g->setDataSet(data);
        return g;
    };
    // The grids show the lookup data sets held by dmMain, not copies of their own. Without dmMain
    // they have no data set, and pickedIds then returns an empty list.
    grdContact = grid("grdContact", "Contact", dmMain ? &dmMain->cdContactLookup() : nullptr, true);
    grdCompany = grid("grdCompany", "Company", dmMain ? &dmMain->cdCompanyLookup() : nullptr, false);

    layout->addWidget(rbContactGroup, 0, 0);
    layout->addWidget(rbCompanyGroup, 0, 1);
    // Each tree is a child of its own holder widget, so it is the holder that goes into the
    // layout.
    layout->addWidget(tlContactGroup->parentWidget(), 1, 0);
    layout->addWidget(tlCompanyGroup->parentWidget(), 1, 1);
    layout->addWidget(rbContact, 2, 0);
    layout->addWidget(rbCompany, 2, 1);
    layout->addWidget(grdContact, 3, 0);
    layout->addWidget(grdCompany, 3, 1);
    layout->setRowStretch(1, 1);
    layout->setRowStretch(3, 1);
    // a click into a list chooses its source
    m_sources = {{&tlContactGroup->Tree(), rbContactGroup},
                 {&tlCompanyGroup->Tree(), rbCompanyGroup},
                 {grdContact, rbContact},
                 {grdCompany, rbCompany}};
    // Mouse presses usually arrive at an inner widget such as a viewport, so the filter is put on
    // the children as well. Only children existing at this point are covered, hence the loop comes
    // after the lists are built and given their columns.
    for (const auto& [list, button] : m_sources) {
        list->installEventFilter(this);
        for (QWidget* child : list->findChildren<QWidget*>())
            child->installEventFilter(this);
    }
    resize(720, 560);
}

TfrmEventMemberEdit::~TfrmEventMemberEdit() = default;

bool TfrmEventMemberEdit::eventFilter(QObject* Watched, QEvent* Event)
{
    // The press only checks the button and is then passed on, so the same click still selects a
    // row. A watched object that is no widget casts to null, which isAncestorOf answers with
    // false.
    if (Event->type() == QEvent::MouseButtonPress) {
        for (const auto& [list, button] : m_sources)
            if (Watched == list || list->isAncestorOf(qobject_cast<QWidget*>(Watched)))
                button->setChecked(true);
    }
    return TfrmEditTemplate::eventFilter(Watched, Event);
}

void TfrmEventMemberEdit::FormShow()
{
    TfrmEditTemplate::FormShow();
    if (dmMain)
        dmMain->RefreshLookups();
    // the groups and their member counts are read again at every showing:
    // groups and members change in the sections while the dialog is kept
    const auto show = [](TfmGroupsTemplate& tree, ClientDataSet& groups, std::shared_ptr<TGroupTreeRules> rules) {
        // The first showing, or a list that has been closed since, takes this path and hands the
        // data set and its rules to the tree. Later showings reread the tree already set up and go
        // back to the root, so the group chosen last time is not kept.
        if (&tree.Groups() != &groups || !groups.isActive()) {
            tree.SetGroupList(groups, std::move(rules));
            return;
        }
        tree.Refresh();
        tree.FullExpand();
        tree.LocateRoot();
    };
    show(*tlContactGroup, *m_contactGroups, TSharedGroupListRules::ForContactGroups());
    show(*tlCompanyGroup, *m_companyGroups, TSharedGroupListRules::ForCompanyGroups());
    // Set again after the lists were handed over, so that each showing ends with both trees
    // read-only.
    tlContactGroup->SetReadOnly(true);
    tlCompanyGroup->SetReadOnly(true);
    UpdateListColours();
}

void TfrmEventMemberEdit::UpdateListColours()
{
    // The list of the checked button turns white and the other three grey. The children get the
    // palette explicitly too, because an inner widget with a palette of its own would not follow
    // its parent.
    for (const auto& [list, button] : m_sources) {
        QPalette p = list->palette();
        p.setColor(QPalette::Base, button->isChecked() ? QColor(Qt::white) : QColor(0xE4, 0xE4, 0xE4));
        list->setPalette(p);
        for (QWidget* child : list->findChildren<QWidget*>())
            child->setPalette(p);
    }
}

TAudienceSource TfrmEventMemberEdit::Source() const
{
    if (rbCompanyGroup->isChecked())
        return TAudienceSource::CompanyGroup;
    if (rbContact->isChecked())
        return TAudienceSource::Contacts;
    if (rbCompany->isChecked())
        return TAudienceSource::Companies;
    // The contact group is also the answer when no button is checked, matching the choice made in
    // the constructor.
    return TAudienceSource::ContactGroup;
}

// Checking one button unchecks the others and repaints the lists through the toggled signal, so
// nothing more is needed here.
void TfrmEventMemberEdit::SetSource(TAudienceSource Source)
{
    switch (Source) {
    case TAudienceSource::ContactGroup: rbContactGroup->setChecked(true); break;
    case TAudienceSource::CompanyGroup: rbCompanyGroup->setChecked(true); break;
    case TAudienceSource::Contacts: rbContact->setChecked(true); break;
    case TAudienceSource::Companies: rbCompany->setChecked(true); break;
    }
}

// Only the fields of the checked source are filled; selections left in the other three lists are
// ignored. With the contact tree on a filtered group 12, the result has GroupId 12, Dynamic true
// and a condition built with kind 2, while Ids gets nothing. With two companies picked, Ids holds
// their two ids and the group fields stay as constructed.
TAudienceRequest TfrmEventMemberEdit::Request() const
{
    TAudienceRequest r;
    r.Source = Source();
    switch (r.Source) {
    case TAudienceSource::ContactGroup:
    case TAudienceSource::CompanyGroup: {
        const bool contacts = r.Source == TAudienceSource::ContactGroup;
        TfmGroupsTemplate* tree = contacts ? tlContactGroup : tlCompanyGroup;
        r.GroupId = tree->GetGroupId();
        r.Dynamic = tree->GetIsFiltered();
        // The condition is built from the tree's data set, so it needs one to be present; for a
        // group that is not filtered the id alone describes the request. The first argument is 2
        // for contacts and 1 for companies.
        if (r.Dynamic && tree->GetDataSet())
            r.DynamicCondition = DynamicGroupCondition(contacts ? 2 : 1, *tree->GetDataSet());
        break;
    }
    case TAudienceSource::Contacts:
        r.Ids = pickedIds(*grdContact);
        break;
    case TAudienceSource::Companies:
        r.Ids = pickedIds(*grdCompany);
        break;
    }
    return r;
}

} // namespace vcrm

#include "moc_TfrmEventMemberEdit.cpp"
