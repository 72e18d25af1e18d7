/*
 * Shows the pairs found by the search for double entries, contacts or companies according to one
 * flag fixed at construction. The constructor picks the matching data set of dmDuplicate, builds
 * the grid columns from a table and adds the go-to button. Button and double click both end in
 * btnGoToClick, which opens the section on the current row's key. UpdateButtons allows these
 * commands only while there are rows.
 */
#include "customers/TdictDuplicate.h"

#include "controls/TWebStyleButton.h"
#include "core/CommandGuard.h"
#include "core/SectionOpeners.h"
#include "customers/TdmDuplicate.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"

#include <QFrame>
#include <QHBoxLayout>

namespace vcrm {

namespace {

constexpr int kCompaniesSection = 1;
constexpr int kContactsSection = 2;

// One grid column; the order in the arrays below is the order on screen.
struct Shown
{
    const char* field;
    const char* caption; // nullptr: the field's label
};

const Shown kContactColumns[] = {{"DblName", "Dublicate"}, {"FullName", "ContactName"}, {"Phone1", "Phone 1"},
                                 {"Phone2", "Phone 2"},    {"Phone3", "Phone 3"},        {"Phone4", "Phone 4"},
                                 {"EmailAddress2", nullptr}, {"EmailAddress1", nullptr}, {"CountryName", "Country"},
                                 {"CityName", "City"},     {"PostCode", "Post code"}};

const Shown kCompanyColumns[] = {{"DblName", nullptr},      {"Name", "CompanyName"},  {"Phone1", "Phone 1"},
                                 {"Phone2", "Phone 2"},     {"Phone3", "Phone 3"},    {"EmailAddress", nullptr},
                                 {"CityName", "City"},      {"CountryName", "Country"}, {"Address", "Address"}};

// Taking the array by reference keeps its length N, so the loop covers the whole table. A column
// without a caption of its own looks its field up in data, so that field must already exist there.
template <size_t N>
std::vector<GridColumn> columns(const Shown (&shown)[N], const DataSet& data)
{
    std::vector<GridColumn> result;
    for (const Shown& s : shown) {
        GridColumn column;
        column.fieldName = QString::fromLatin1(s.field);
        column.caption = s.caption ? TranslateText(QString::fromLatin1(s.caption))
                                   : data.fieldByName(column.fieldName).displayLabel();
        result.push_back(column);
    }
    return result;
}

} // namespace

TdictDuplicate::TdictDuplicate(bool Companies, QWidget* parent)
    : TdictTemplate(parent)
    , m_companies(Companies)
{
    setObjectName(Companies ? QStringLiteral("dictDuplicateCompany") : QStringLiteral("dictDuplicate"));
    SetTitle(TranslateText(Companies ? QStringLiteral("Dublicated companies found")
                                     : QStringLiteral("Dublicate contacts found")));
    ClientDataSet* data = nullptr;
    // Without dmDuplicate the window still opens, but with no columns and no data set, and
    // UpdateButtons then leaves its commands disabled.
    if (dmDuplicate)
        data = Companies ? &dmDuplicate->cdDuplicateCompany() : &dmDuplicate->cdDuplicate();
    grdData()->setKeyField(QStringLiteral("id"));
    if (data)
        grdData()->setColumns(Companies ? columns(kCompanyColumns, *data) : columns(kContactColumns, *data));
    SetMainDataSet(data);

    m_btnGoTo = new TWebStyleButton(pnlButtons());
    m_btnGoTo->setObjectName(QStringLiteral("btnGoTo"));
    m_btnGoTo->setCaption(TranslateText(Companies ? QStringLiteral("Go to company...")
                                                  : QStringLiteral("Go to contact...")));
    // Never narrower than 110: a caption 80 wide gives 110, one 120 wide gives 136.
    m_btnGoTo->setFixedSize(qMax(110, m_btnGoTo->fontMetrics().horizontalAdvance(m_btnGoTo->caption()) + 16), 21);
    // Index 0 puts the button before the dictionary's own; if the panel has another kind of
    // layout, the button stays a child outside it.
    if (auto* layout = qobject_cast<QHBoxLayout*>(pnlButtons()->layout()))
        layout->insertWidget(0, m_btnGoTo);
    connect(m_btnGoTo, &QAbstractButton::clicked, this, [this] { runCommand(this, [this] { btnGoToClick(); }); });
    // pairs are found, never typed in: only Delete and the way to the record
    for (TWebStyleButton* button : {btnNew(), btnCopy(), btnEdit(), btnOK()})
        button->hide();
}

void TdictDuplicate::FormShow()
{
    TdictTemplate::FormShow();
    UpdateButtons();
}

void TdictDuplicate::UpdateButtons()
{
    // The base class goes first, so that the states set below are the ones that remain.
    TdictTemplate::UpdateButtons();
    const DataSet* data = MainDataSet();
    const bool rows = data && data->isActive() && !data->isEmpty();
    m_btnGoTo->setEnabled(rows);
    // Deleting needs a row and a window that is not read-only, while going to a record needs only
    // the row.
    btnDelete()->setEnabled(rows && !ReadOnly());
    // These are hidden by the constructor; disabling them as well overrides any state the base
    // class gave them.
    for (TWebStyleButton* button : {btnNew(), btnCopy(), btnEdit()})
        button->setEnabled(false);
}

void TdictDuplicate::btnGoToClick()
{
    const QVariant id = CurrentKey();
    // A double click gets here without the button, so the enabled state is checked again. A null
    // key means there is no record to go to.
    if (id.isNull() || !m_btnGoTo->isEnabled())
        return;
    GoToSection(m_companies ? kCompaniesSection : kContactsSection, id);
}

void TdictDuplicate::grdDataDblClick()
{
    // the contacts' window goes only while its button is shown; the
    // companies' always tries
    if (!m_companies && !m_btnGoTo->isVisible())
        return;
    btnGoToClick();
}

} // namespace vcrm

#include "moc_TdictDuplicate.cpp"
