/*
 * Sets up the duplicate check dialog for contacts and adds two things to its base class: navy text
 * for employees and a further condition on the go-to button. That condition is a single callback
 * shared by all dialogs of this class, asked when the base class updates its buttons on a readable
 * row.
 */
#include "customers/TdictCheckContact.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/grid/GridTypes.h"
#include "platform/i18n/TranslateText.h"

namespace vcrm {

namespace {

// A static inside the function is made on first use, so the callback can be set at any point of
// the program's start.
std::function<bool()>& goToBlocked()
{
    static std::function<bool()> blocked;
    return blocked;
}

} // namespace

TdictCheckContact::TdictCheckContact(QWidget* parent)
    : TdictCheckDuplicates(parent, QStringLiteral("dictCheckContact"), QStringLiteral("cm_admContactRight"))
{
    // The masked names are the eight columns that TdmChecker::ContactCheckSQL fills with NULL for
    // unreadable contacts.
    Build(TranslateText(QStringLiteral("Dublicate contacts found")),
          TranslateText(QStringLiteral("dictCheckDublicateContactDescription")), "Go to contact", "Add new contact",
          "This users have rights for read (or write) selected contact:",
          {{"ID", "ID", false},
           {"Name", "CheckerFullName", true},
           {"IsWorker", "IsWorker", false},
           {"CompanyName", "Company", true},
           {"DepartmentName", "Department", true},
           {"EMailAddress1", "EMail", true},
           {"EMailAddress2", "EMail2", false},
           {"Phone1", "Phone 1", true},
           {"Phone2", "Phone 2", false},
           {"Phone3", "Phone 3", false},
           {"Phone4", "Phone 4", false},
           {"AccessRights", "AccessRights", true}},
          {QStringLiteral("CompanyName"), QStringLiteral("DepartmentName"), QStringLiteral("EMailAddress1"),
           QStringLiteral("EMailAddress2"), QStringLiteral("Phone1"), QStringLiteral("Phone2"), QStringLiteral("Phone3"),
           QStringLiteral("Phone4")});
}

void TdictCheckContact::SetGoToBlocked(std::function<bool()> Blocked)
{
    goToBlocked() = std::move(Blocked);
}

bool TdictCheckContact::GoToAllowed() const
{
    // The first half tests whether a callback is set, since calling an empty std::function throws;
    // the second calls it.
    return !(goToBlocked() && goToBlocked()());
}

void TdictCheckContact::grdDataCustomDrawCell(GridCellStyle& cell)
{
    DataSet* data = MainDataSet();
    const Field* worker = data ? data->findField(QStringLiteral("IsWorker")) : nullptr;
    // The row being drawn need not be the current record, so the value is read by source row. A
    // null IsWorker becomes 0.
    const bool employee = worker && cell.sourceRow >= 0 && data->storedValue(cell.sourceRow, worker->index()).toInt() == 1;
    // navy first: an unreadable row is grey all the same
    if (employee)
        cell.textColor = QColor(0, 0, 128);
    TdictCheckDuplicates::grdDataCustomDrawCell(cell);
}

} // namespace vcrm

#include "moc_TdictCheckContact.cpp"
