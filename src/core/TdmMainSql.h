/*
 * Holds the SQL text for contact, company, group, bank, activity and date queries as compile-time
 * constants. The contact and company lists come in pieces: the caller sets the column list, the
 * opening parentheses, the main table and the joins one after another, so that only the main
 * table's text has to change to narrow a list. The other constants are statements or lookup
 * branches that already carry their own FROM. Names after a colon, such as :Contact_id, are
 * parameters to be bound before the statement is opened. Where a piece ends without a line break,
 * text added after it must begin with white space.
 */
#pragma once

// The statements of the shared lookup module, kept apart from its handlers.
// Lines end in CR LF as the program's statements always did.

namespace vcrm::mainsql {

// The password column is never read into a list: the contact list carries an
// empty Passwd that the contact card fills only to set a new password.
inline constexpr char kContactSelect[] =
    "SELECT cm_Contact.id AS ID, cm_Contact.Name, cm_Contact.WEBAddress, cm_Contact.PostCode, cm_Contact.Address,\r\n"
    "  cm_Contact.EMailAddress1, cm_Contact.EMailAddress2, cm_Contact.Phone1, cm_Contact.Phone2, cm_Contact.Phone3,\r\n"
    "  cm_Contact.Phone4, cm_Contact.AccountManager_id, cm_Contact.Department_id, cm_Contact.Position_id,\r\n"
    "  cm_Contact.Company_id, cm_Contact.ContactType_id, cm_Contact.Region_id, cm_Contact.Country_id,\r\n"
    "  cm_Contact.City_id, cm_Contact.PhoneType1_id, cm_Contact.PhoneType2_id, cm_Contact.PhoneType3_id,\r\n"
    "  cm_Contact.PhoneType4_id, cm_Contact.CreateDate, cm_Contact.EditDate, cm_Contact.isWorker, cm_Contact.IsAdmin,\r\n"
    "  CAST(NULL AS VARCHAR(50)) AS Passwd, cm_Contact.RecordCreator_id, cm_Contact.RecordModifier_id,\r\n"
    "  cm_Contact.FullPositionName, cm_Contact.Code, cm_Contact.Sex, cm_Contact.Dear,\r\n"
    "  cm_Contact_1.Name AS ManagerName, cm_Company.Name AS CompanyName, cm_Position.Name AS PositionName,\r\n"
    "  cm_Country.Name AS CountryName, cm_City.Name AS CityName, cm_Region.Name AS RegionName,\r\n"
    "  cm_ContactType.Name AS ContactTypeName, cm_Department.Name AS DepartmentName,\r\n"
    "  cm_PhoneType_1.Name AS Phone1Name, cm_PhoneType_2.Name AS Phone2Name, cm_PhoneType_3.Name AS Phone3Name,\r\n"
    "  cm_PhoneType_4.Name AS Phone4Name\r\n";

// The FROM clause in two pieces about its main table, cm_Contact, which the
// section's list narrows in place (its rights and group).
inline constexpr char kContactFromOpen[] = "FROM ((((((((((((";
// Whatever replaces this text must still be known as cm_Contact and offer the same columns,
// because the select list and every join name it so. The manager's join reads cm_Contact again
// under its own alias, so narrowing here doesn't blank the name of a manager outside the narrowed
// set.
inline constexpr char kContactMainTable[] = "cm_Contact";
// Each join closes one parenthesis opened in kContactFromOpen, twelve in all; adding or removing a
// join means changing the count there too. The joins are outer ones so that a contact with an
// empty reference, say no City_id, stays in the list with a Null CityName.
inline constexpr char kContactJoins[] =
    "\r\n"
    "  LEFT OUTER JOIN cm_Contact cm_Contact_1 ON cm_Contact.AccountManager_id = cm_Contact_1.id)\r\n"
    "  LEFT OUTER JOIN cm_ContactType ON cm_Contact.ContactType_id = cm_ContactType.id)\r\n"
    "  LEFT OUTER JOIN cm_Company ON cm_Contact.Company_id = cm_Company.id)\r\n"
    "  LEFT OUTER JOIN cm_Country ON cm_Contact.Country_id = cm_Country.id)\r\n"
    "  LEFT OUTER JOIN cm_Region ON cm_Contact.Region_id = cm_Region.id)\r\n"
    "  LEFT OUTER JOIN cm_Department ON cm_Contact.Department_id = cm_Department.id)\r\n"
    "  LEFT OUTER JOIN cm_City ON cm_Contact.City_id = cm_City.id)\r\n"
    "  LEFT OUTER JOIN cm_Position ON cm_Contact.Position_id = cm_Position.id)\r\n"
    "  LEFT OUTER JOIN cm_PhoneType cm_PhoneType_1 ON cm_Contact.PhoneType1_id = cm_PhoneType_1.id)\r\n"
    "  LEFT OUTER JOIN cm_PhoneType cm_PhoneType_2 ON cm_Contact.PhoneType2_id = cm_PhoneType_2.id)\r\n"
    "  LEFT OUTER JOIN cm_PhoneType cm_PhoneType_3 ON cm_Contact.PhoneType3_id = cm_PhoneType_3.id)\r\n"
    "  LEFT OUTER JOIN cm_PhoneType cm_PhoneType_4 ON cm_Contact.PhoneType4_id = cm_PhoneType_4.id)\r\n";

// Follows kContactJoins and has no parenthesis to close. The WHERE tests the joined table, so
// contacts in no group drop out despite the outer join: their Group_id is Null and equals nothing.
// As the WHERE is already here, further conditions must be added with AND.
inline constexpr char kContactByGroupJoin[] =
    "  LEFT OUTER JOIN cm_ContactInGroup ON cm_Contact.id = cm_ContactInGroup.Contact_id\r\n"
    "WHERE     (cm_ContactInGroup.Group_id = :GroupID)\r\n";

// The company list around its main table, as the contacts' above.
inline constexpr char kCompanySelect[] =
    "SELECT cm_Company.id, cm_Company.Name, cm_Company.Phone1, cm_Company.Phone2, cm_Company.Phone3,\r\n"
    "  cm_Company.Address, cm_Company.PostCode, cm_Company.EMailAddress, cm_Company.WEBAddress, cm_Company.City_id,\r\n"
    "  cm_Company.Country_id, cm_Company.Region_id, cm_Company.PhoneType1_id, cm_Company.PhoneType3_id,\r\n"
    "  cm_Company.PhoneType2_id, cm_Company.CompanyType_id, cm_Company.AccountNumber, cm_Company.Bank_id,\r\n"
    "  cm_Company.FullName, cm_Company.Code, cm_Company.AccountManager_id, cm_Company.CreateDate,\r\n"
    "  cm_Company.EditDate, cm_Company.RecordCreator_id, cm_Company.RecordModifier_id,\r\n"
    "  cm_City.Name AS CityName, cm_Country.Name AS CountryName, cm_Region.Name AS RegionName,\r\n"
    "  cm_PhoneType_3.Name AS Phone1Name, cm_PhoneType_1.Name AS Phone2Name, cm_PhoneType_2.Name AS Phone3Name,\r\n"
    "  cm_CompanyType.Name AS CompanyTypeName, cm_Bank.Name AS BankName, cm_Contact.Name AS ManagerName\r\n"
    "FROM (((((((((";
// Stands directly after kCompanySelect, which, unlike the contacts' select, already ends in FROM
// and its parentheses. A replacement must keep the name cm_Company.
inline constexpr char kCompanyMainTable[] = "cm_Company";
// The phone type aliases don't follow the phone numbers: cm_PhoneType_3 serves PhoneType1_id and
// gives Phone1Name, _1 serves the second phone and _2 the third. Change an alias here only
// together with the select list, or the names land beside the wrong phones. The nine joins close
// the nine parentheses of kCompanySelect, and cm_Contact is here the account manager.
inline constexpr char kCompanyJoins[] =
    "\r\n"
    "  LEFT OUTER JOIN cm_Region ON cm_Company.Region_id = cm_Region.id)\r\n"
    "  LEFT OUTER JOIN cm_Contact ON cm_Company.AccountManager_id = cm_Contact.id)\r\n"
    "  LEFT OUTER JOIN cm_PhoneType cm_PhoneType_3 ON cm_Company.PhoneType1_id = cm_PhoneType_3.id)\r\n"
    "  LEFT OUTER JOIN cm_PhoneType cm_PhoneType_1 ON cm_Company.PhoneType2_id = cm_PhoneType_1.id)\r\n"
    "  LEFT OUTER JOIN cm_PhoneType cm_PhoneType_2 ON cm_Company.PhoneType3_id = cm_PhoneType_2.id)\r\n"
    "  LEFT OUTER JOIN cm_Country ON cm_Company.Country_id = cm_Country.id)\r\n"
    "  LEFT OUTER JOIN cm_City ON cm_Company.City_id = cm_City.id)\r\n"
    "  LEFT OUTER JOIN cm_Bank ON cm_Company.Bank_id = cm_Bank.id)\r\n"
    "  LEFT OUTER JOIN cm_CompanyType ON cm_Company.CompanyType_id = cm_CompanyType.id)\r\n";

// MemCount is counted per group by the subquery, so a group without members still shows, with 0. A
// private group appears only when :Contact_id is its owner.
inline constexpr char kGroup[] =
    "SELECT *,\r\n"
    "(SELECT COUNT(*) FROM cm_ContactInGroup WHERE Group_id = cm_Group.id) AS MemCount\r\n"
    "FROM cm_Group\r\n"
    "WHERE (cm_Group.IsPrivate = 0) OR\r\n"
    "  (cm_Group.Owner_id = :Contact_id)\r\n"
    "ORDER BY cm_Group.Name";

// :Contact_id is the user whose private groups are shown, not a company.
inline constexpr char kCompanyGroup[] =
    "SELECT *, (SELECT COUNT(*) FROM cm_CompanyInGroup WHERE CompanyGroup_id = cm_CompanyGroup.id) AS MemCount\r\n"
    "FROM cm_CompanyGroup\r\n"
    "WHERE (cm_CompanyGroup.IsPrivate = 0)\r\n"
    "OR  (cm_CompanyGroup.Owner_id = :Contact_id)\r\n"
    "ORDER BY cm_CompanyGroup.Name";

// The parentheses around the OR are needed: AND binds tighter, so without them a group owned by
// :Contact_id would be paired with every membership row, of whatever company and group.
inline constexpr char kCompanyInGroup[] =
    "SELECT cm_CompanyInGroup.*,\r\n"
    "       cm_CompanyGroup.Name,\r\n"
    "       cm_CompanyGroup.IsPrivate\r\n"
    "FROM cm_CompanyGroup, cm_CompanyInGroup\r\n"
    "WHERE cm_CompanyInGroup.CompanyGroup_id = cm_CompanyGroup.id\r\n"
    "and cm_CompanyInGroup.Company_id = :Company_id\r\n"
    "and (\r\n"
    "(cm_CompanyGroup.IsPrivate = 0)\r\n"
    "or  (cm_CompanyGroup.Owner_id = :Contact_id)\r\n"
    ")";

// A bank without a country or city is kept, with Null names.
inline constexpr char kBank[] =
    "SELECT cm_Bank.Name, cm_Bank.Code, cm_Bank.Country_id, cm_Bank.City_id, cm_Bank.PostCode, cm_Bank.Address,\r\n"
    "  cm_Country.Name AS CountryName, cm_City.Name AS CityName, cm_Bank.id\r\n"
    "FROM (cm_Bank LEFT OUTER JOIN\r\n"
    "  cm_Country ON cm_Bank.Country_id = cm_Country.id) LEFT OUTER JOIN\r\n"
    "  cm_City ON cm_Bank.City_id = cm_City.id";

// The WHERE tests the main table, so activities lacking an industry or type still come back,
// unlike the outer join in kContactByGroupJoin.
inline constexpr char kCompanyActivity[] =
    "SELECT cm_CompanyActivity.id, cm_CompanyActivity.Industry_id, cm_CompanyActivity.ActivityType_id,\r\n"
    "  cm_CompanyActivity.Description, cm_Industry.Name AS IndustryName, cm_ActivityType.Name AS ActivityTypeName,\r\n"
    "  cm_CompanyActivity.Company_id\r\n"
    "FROM (cm_CompanyActivity LEFT OUTER JOIN\r\n"
    "  cm_Industry ON cm_CompanyActivity.Industry_id = cm_Industry.id) LEFT OUTER JOIN\r\n"
    "  cm_ActivityType ON cm_CompanyActivity.ActivityType_id = cm_ActivityType.id\r\n"
    "WHERE\r\n"
    "  cm_CompanyActivity.Company_id = :Company_id";

// The type is joined as an outer table, so a date without a type is still listed, with a Null
// ContactDateTypeName.
inline constexpr char kContactDateByPerson[] =
    "SELECT cm_ContactDate.ContactDate, cm_ContactDate.Description, cm_ContactDate.ContactDateType_id,\r\n"
    "  cm_ContactDate.id AS ID, cm_ContactDateType.Name AS ContactDateTypeName, cm_ContactDate.Contact_id\r\n"
    "FROM cm_ContactDate LEFT OUTER JOIN\r\n"
    "  cm_ContactDateType ON cm_ContactDate.ContactDateType_id = cm_ContactDateType.id\r\n"
    "WHERE (cm_ContactDate.Contact_id = :Contact_id)\r\n"
    "ORDER BY cm_ContactDate.ContactDate";

// The contact lookup: the readable branch's columns, and the same columns for
// contacts the user may not read with the "no access" text (bound) in place
// of company, department and addresses.
inline constexpr char kContactLookupColumns[] =
    "SELECT DISTINCT '1' AS AccessRights, cm_Contact.id AS ID, cm_Contact.Name AS Name,\r\n"
    "  cm_Contact.IsAdmin, cm_Contact.isWorker AS IsWorker, cm_Company.Name AS CompanyName,\r\n"
    "  cm_Department.Name AS DepartmentName, cm_Contact.EMailAddress1, cm_Contact.EMailAddress2,\r\n"
    "  cm_Contact.Phone1\r\n"
    "FROM (cm_Contact LEFT OUTER JOIN\r\n"
    "  cm_Company ON cm_Contact.Company_id = cm_Company.id) LEFT OUTER JOIN\r\n"
    "  cm_Department ON cm_Contact.Department_id = cm_Department.id\r\n";

// The ten columns match kContactLookupColumns in order and name, which a UNION of the two relies
// on, as it pairs columns by position; change both together. AccessRights is the text '0' here and
// '1' there, so a contact selected by both branches would come out twice, and DISTINCT wouldn't
// merge the rows. The conditions added to the branches therefore have to exclude each other. Only
// cm_Contact is joined in, so a condition here can't name cm_Company or cm_Department without its
// own subquery.
inline constexpr char kContactLookupNoAccess[] =
    "SELECT DISTINCT '0' AS AccessRights, cm_Contact.id AS ID, cm_Contact.Name AS Name,\r\n"
    "  cm_Contact.IsAdmin, cm_Contact.isWorker AS IsWorker, CAST(:NoAccess AS VARCHAR(250)) AS CompanyName,\r\n"
    "  CAST(:NoAccess AS VARCHAR(250)) AS DepartmentName, CAST(:NoAccess AS VARCHAR(250)) AS EMailAddress1,\r\n"
    "  CAST(:NoAccess AS VARCHAR(250)) AS EMailAddress2, cm_Contact.Phone1\r\n"
    "FROM cm_Contact\r\n";

// Contacts whose isWorker is Null are left out as well as those with 0. The statement ends in its
// ORDER BY, so a further condition can't simply be appended.
inline constexpr char kWorkerLookup[] =
    "select cm_Contact.id AS ID, cm_Contact.Name\r\n"
    "from cm_Contact\r\n"
    "where cm_Contact.isWorker = 1\r\n"
    "order by cm_Contact.Name";

// CompanyType is the type's name, not its id; the company list calls the same value
// CompanyTypeName. No WHERE or order is set, so either can be appended.
inline constexpr char kCompanyLookup[] =
    "SELECT cm_Company.id, cm_Company.Name, cm_CompanyType.Name AS CompanyType, cm_City.Name AS CityName\r\n"
    "FROM   ((cm_Company LEFT OUTER JOIN\r\n"
    "       cm_CompanyType ON cm_Company.CompanyType_id = cm_CompanyType.id)\r\n"
    "LEFT OUTER JOIN\r\n"
    "  cm_City ON cm_City.id = cm_Company.City_id)";

} // namespace vcrm::mainsql
