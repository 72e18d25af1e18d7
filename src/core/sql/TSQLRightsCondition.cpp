/*
 * Builds the SQL condition that limits records to those a contact holds a right on. The contact
 * travels as a bound parameter; table, column and parameter names cannot be bound, so isName
 * checks them before they are written into the text.
 */
#include "core/sql/TSQLRightsCondition.h"

#include "core/ServiceRoutines.h"
#include "platform/util/Error.h"

#include <QRegularExpression>

namespace vcrm {

namespace {

// Qualified permits one optional prefix: "m.id" passes, "a.b.c" and an empty text do not.
bool isName(const QString& Text, bool Qualified)
{
    static const QRegularExpression kName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    static const QRegularExpression kQualified(
        QStringLiteral("^([A-Za-z_][A-Za-z0-9_]*\\.)?[A-Za-z_][A-Za-z0-9_]*$"));
    return (Qualified ? kQualified : kName).match(Text).hasMatch();
}

} // namespace

TSQLBoundText RightsCondition(const QString& SubjectColumn, const QString& RightsTable, qint64 ContactId,
                              bool IsAdmin, TRightsColumn Column, const QString& ParamName)
{
    // Checked before the administrator's early return, so a wrong name fails for every user alike.
    if (!isName(SubjectColumn, true) || !isName(RightsTable, false) || !isName(ParamName, false))
        throw Error(QStringLiteral("Not a column, table or parameter name for a rights condition: %1, %2, %3")
                        .arg(SubjectColumn, RightsTable, ParamName));
    if (IsAdmin)
        return {};
    const QString right = Column == TRightsColumn::CanRead ? QStringLiteral("CanRead") : QStringLiteral("CanWrite");
    const QString contact = u':' + ParamName;
    TSQLBoundText condition;
    // %4 stands in two places, but both name the same parameter, so a single entry in Params
    // serves them.
    condition.Text = QStringLiteral(" ( %1 in ( SELECT Subj_id FROM %2 WHERE (%2.%3 = 1) AND ((%2.Contact_id = %4) "
                                    "OR (%2.Group_id in (SELECT cm_ContactInGroup.Group_id FROM cm_ContactInGroup "
                                    "WHERE cm_ContactInGroup.Contact_id = %4)))) ) ")
                         .arg(SubjectColumn, RightsTable, right, contact);
    condition.Params = {{ParamName, QVariant(qlonglong(ContactId))}};
    return condition;
}

TSQLBoundText CurrentUserReadRights(const QString& SubjectColumn, const QString& RightsTable)
{
    return RightsCondition(SubjectColumn, RightsTable, CurrentUserID, CurrentUserIsAdmin);
}

} // namespace vcrm
