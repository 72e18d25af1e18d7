/*
 * Lets the user choose rows of a lookup dataset by moving them between two lists, and turns the
 * chosen ids into a condition and a readable text. Init decides which rows are offered and passes
 * a row filter to Fill, which loads the lists. Later moves go through move(), which updates the
 * buttons and the in-use mark. GetSQL and GetText give an empty text unless IsSet holds. DataSet
 * has to be assigned before Init runs.
 */
#include "reports/TDataSetFilterPage.h"

#include "core/MessageDlg.h"
#include "core/ServiceRoutines.h"
#include "core/TStorage.h"
#include "core/TdmMain.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Field.h"
#include "platform/i18n/TranslateText.h"
#include "platform/store/Registry.h"
#include "platform/util/Error.h"

#include <QLabel>
#include <QPushButton>

namespace vcrm {

namespace {

// Up to this many ids are bound one by one; a longer list is written as the
// integers it holds (they are read from the dataset's integer key, so the
// text holds digits and commas only) to stay below the engines' limits on
// parameters per statement.
constexpr size_t kMaxBoundIds = 500;

QLabel* label(QWidget* parent, const char* name, const char* text, int left, int top)
{
    auto* l = new QLabel(TranslateText(QString::fromLatin1(text)), parent);
    l->setObjectName(QLatin1String(name));
    l->move(left, top);
    return l;
}

QPushButton* button(QWidget* parent, const char* name, const char* text, int top)
{
    auto* b = new QPushButton(TranslateText(QString::fromLatin1(text)), parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(247, top, 105, 25);
    return b;
}

// "ReportDialogSelectAll" of the general settings (ticked unless the user
// cleared it): fresh pages start with every row chosen.
bool selectAllOption()
{
    Registry& r = SharedRegistry();
    // Stays true when the key cannot be opened or holds no such value.
    bool result = true;
    RegistryKeyScope key(r, TStorage::defaultRoot() + QStringLiteral("\\Options\\Global"), false);
    if (key.open()) {
        try {
            if (r.valueExists(QStringLiteral("ReportDialogSelectAll")))
                result = r.readBool(QStringLiteral("ReportDialogSelectAll"));
        } catch (const Error&) {
            result = false; // as the settings dialog reads an unreadable value
        }
        key.close();
    }
    return result;
}

int fieldIndex(const DataSet& data, const QString& name)
{
    const Field* f = data.findField(name);
    // Stops here with the list's name, so Fill never reads rows through a missing field.
    if (!f)
        throw Error(QStringLiteral("The list \"%1\" has no field %2").arg(data.objectName(), name));
    return f->index();
}

} // namespace

TDataSetFilterPage::TDataSetFilterPage(QWidget* owner)
    : TCustomFilterPage(owner)
{
    QWidget* body = Body();
    label(body, "lblAvailable", "Available:", 28, 29);
    label(body, "lblSelected", "Selected:", 360, 29);
    // Both lists get the page's one type-ahead, so a search begun in one list continues in the
    // other if the next key comes soon enough.
    m_available = new TFilterListBox(m_typeAhead, body);
    m_available->setObjectName(QStringLiteral("lbAvailable"));
    m_available->setGeometry(28, 45, 210, 155);
    m_selected = new TFilterListBox(m_typeAhead, body);
    m_selected->setObjectName(QStringLiteral("lbSelected"));
    m_selected->setGeometry(360, 45, 210, 155);
    m_add = button(body, "btnAdd", "Add >>", 65);
    m_remove = button(body, "btnRemove", "<< Remove", 94);
    m_addAll = button(body, "btnAddAll", "Add All>>", 130);
    m_removeAll = button(body, "btnRemoveAll", "<< Remove All", 160);
    connect(m_add, &QPushButton::clicked, this, [this] { Add(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { Remove(); });
    connect(m_addAll, &QPushButton::clicked, this, [this] { AddAll(); });
    connect(m_removeAll, &QPushButton::clicked, this, [this] { RemoveAll(); });
    connect(m_available, &QAbstractItemView::doubleClicked, this, [this] { Add(); });
    connect(m_selected, &QAbstractItemView::doubleClicked, this, [this] { Remove(); });
    // Both lists are still empty, so all four buttons start disabled.
    UpdateButtons();
}

void TDataSetFilterPage::move(TFilterListBox& from, TFilterListBox& to, bool all)
{
    // The rows have to move first, because the buttons and IsSet both go by the new counts. Moving
    // the last available row over therefore clears the in-use mark again.
    from.moveTo(to, all);
    UpdateButtons();
    SetInUse(IsSet());
}

void TDataSetFilterPage::Add()
{
    move(*m_available, *m_selected, false);
}

void TDataSetFilterPage::Remove()
{
    move(*m_selected, *m_available, false);
}

void TDataSetFilterPage::AddAll()
{
    move(*m_available, *m_selected, true);
}

void TDataSetFilterPage::RemoveAll()
{
    move(*m_selected, *m_available, true);
}

void TDataSetFilterPage::UpdateButtons()
{
    m_add->setEnabled(m_available->count() > 0);
    m_addAll->setEnabled(m_available->count() > 0);
    m_remove->setEnabled(m_selected->count() > 0);
    m_removeAll->setEnabled(m_selected->count() > 0);
}

bool TDataSetFilterPage::IsSet() const
{
    // With five rows offered, selecting two is a condition; selecting all five or none is not.
    // Rows that the filter of Fill left out are in neither list and do not count.
    return m_selected->count() > 0 && m_available->count() > 0;
}

void TDataSetFilterPage::GetSQL(QString& Text, TFilterValues& values) const
{
    Text.clear();
    if (!IsSet())
        return;
    const std::vector<TFilterItem>& items = m_selected->items();
    QString sign;
    QString value;
    // One id is compared with =, several with IN. In group 2, two ids give the value
    // (:FilterValue2_1,:FilterValue2_2), while a single id gives :FilterValue2_1 without brackets.
    if (items.size() == 1) {
        sign = QStringLiteral(" = ");
        value = values.Add(items.front().Id);
    } else {
        sign = QStringLiteral(" IN ");
        QStringList parts;
        parts.reserve(qsizetype(items.size()));
        // The test looks at the size of the whole list, so the ids are either all bound or all
        // written out: 500 rows add 500 values, 501 rows add none.
        for (const TFilterItem& item : items)
            parts << (items.size() <= kMaxBoundIds ? values.Add(item.Id) : QString::number(item.Id));
        value = u'(' + parts.join(u',') + u')';
    }
    QString sql = FieldSQLName;
    // The template settles the form of the condition, and the sign brings its own spaces. In group
    // 1 with one id, a.ID#SIGN##VALUE# becomes (a.ID = :FilterValue1_1).
    sql.replace(QStringLiteral("#VALUE#"), value);
    sql.replace(QStringLiteral("#SIGN#"), sign);
    Text = u'(' + sql + u')';
}

void TDataSetFilterPage::GetText(QString& Text) const
{
    Text.clear();
    if (!IsSet())
        return;
    // Rows A and B under the caption Type read (Type: 'A','B').
    QStringList names;
    for (const TFilterItem& item : m_selected->items())
        names << u'\'' + item.Name + u'\'';
    Text = u'(' + FilterCaption + QStringLiteral(": ") + names.join(u',') + u')';
}

void TDataSetFilterPage::Fill(const RowFilter& accept)
{
    SetInUse(false);
    if (!DataSet) {
        ShowMessageDlg(QStringLiteral("DataSet not Assigned in TDataSetFilterPage.Init"), mtWarning, MsgButtons::OK, 0);
        UpdateButtons();
        return;
    }
    // the list is the program's, read once; the rows other users added or
    // deleted since are offered as stored now
    if (!DataSet->isActive())
        DataSet->open();
    else if (DataSet->state() == vcrm::DataSet::State::Browse && DataSet->refreshRereads())
        DataSet->refresh();
    m_available->clear();
    m_selected->clear();
    // Field indexes and the row count are taken after the open or refresh above, so they belong to
    // the rows that are about to be read.
    const int key = fieldIndex(*DataSet, KeyField);
    const int name = fieldIndex(*DataSet, ListField);
    const int rows = DataSet->recordCount();
    std::vector<TFilterItem> items;
    // The record count is the upper limit; rows that accept turns down leave the reserved room
    // unused.
    items.reserve(size_t(rows));
    for (int r = 0; r < rows; ++r) {
        if (accept && !accept(*DataSet, r))
            continue;
        items.push_back({DataSet->storedValue(r, name).toString(), DataSet->storedValue(r, key).toLongLong()});
    }
    (selectAllOption() ? m_selected : m_available)->setItems(std::move(items));
    // All accepted rows went into one list, so IsSet is false here and agrees with the mark
    // cleared at the start.
    UpdateButtons();
}

void TDataSetFilterPage::Init()
{
    // the groups that only filter the lists are not offered
    const bool groups = dmMain && (DataSet == &dmMain->cdCompanyGroup() || DataSet == &dmMain->cdGroup());
    if (!groups || !DataSet)
        return Fill({});
    // The IsFiltered column is looked up before Fill runs, so the dataset has to be open by now.
    if (!DataSet->isActive())
        DataSet->open();
    const Field* filtered = DataSet->findField(QStringLiteral("IsFiltered"));
    // Here -1 stands for a missing column, in which case every row is offered. Otherwise only rows
    // holding 1 are left out.
    const int column = filtered ? filtered->index() : -1;
    Fill([column](const vcrm::DataSet& data, int row) {
        return column < 0 || data.storedValue(row, column).toInt() != 1;
    });
}

void TEmployeeFilterPage::Init()
{
    // A null DataSet is let through on purpose of the check in Fill, which shows the warning and
    // leaves the page without a condition.
    if (DataSet && !DataSet->isActive())
        DataSet->open();
    const Field* worker = DataSet ? DataSet->findField(QStringLiteral("IsWorker")) : nullptr;
    const int column = worker ? worker->index() : -1;
    Fill([column](const vcrm::DataSet& data, int row) {
        // The default is the reverse of the one in the base page: without an IsWorker column no
        // row is offered at all, and with one only rows holding 1 are.
        return column >= 0 && data.storedValue(row, column).toInt() == 1;
    });
}

} // namespace vcrm

#include "moc_TDataSetFilterPage.cpp"
