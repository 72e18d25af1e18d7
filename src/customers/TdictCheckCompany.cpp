/*
 * Sets up the duplicate check dialog for companies by handing its name, rights table, captions and
 * columns to TdictCheckDuplicates, whose Build makes the window.
 */
#include "customers/TdictCheckCompany.h"

#include "platform/i18n/TranslateText.h"

namespace vcrm {

TdictCheckCompany::TdictCheckCompany(QWidget* parent)
    : TdictCheckDuplicates(parent, QStringLiteral("dictCheckCompany"), QStringLiteral("cm_admCompanyRight"))
{
    const QString caption = TranslateText(QStringLiteral("Dublicate companies found"));
    // The field names match the columns of TdmChecker::CompanyCheckSQL. Name is not among the
    // masked fields, so an unreadable company still shows its name.
    Build(caption, caption, "Go to company", "Add new company",
          "This users have rights for read (or write) selected company:",
          {{"ID", "ID", false},
           {"Name", "Name", true},
           {"Phone1", "Phone 1", true},
           {"Phone2", "Phone 2", false},
           {"Phone3", "Phone 3", false},
           {"EmailAddress", "E-mail", true},
           {"AccessRights", "AccessRights", false}},
          {QStringLiteral("Phone1"), QStringLiteral("Phone2"), QStringLiteral("Phone3"), QStringLiteral("EmailAddress")});
}

} // namespace vcrm

#include "moc_TdictCheckCompany.cpp"
