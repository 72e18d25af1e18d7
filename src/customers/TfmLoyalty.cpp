/*
 * Defines the loyalty list on top of the dictionary link page: it supplies the dictionary code,
 * the linking column, the grid columns and the statement, and copies the dictionary's texts into
 * rows added by AddRows.
 */
#include "customers/TfmLoyalty.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Field.h"
#include "platform/grid/GridColumn.h"

namespace vcrm {

// 41 is the code handed to ShowDictionary, and Loyalty_id is the column in which AddRows stores
// the picked id and looks for duplicates.
TfmLoyalty::TfmLoyalty(QWidget* Parent)
    : TfmDictionaryLinkPage(Parent, QStringLiteral("fmLoyalty"), QStringLiteral("fmLoyalty\\grdData"), 41,
                            QStringLiteral("Loyalty_id"),
                            QStringLiteral("Вы действительно хотите удалить причину лояльности?"))
{
    AddColumn("id", "id", false);
    AddColumn("LoyaltyTypeName", "Loyalty reason");
    AddColumn("Description", "Description", true, ColumnKind::Memo);
    FinishGrid();
}

QString TfmLoyalty::Statement(const QString& T) const
{
    // Name and description are read from the dictionary table by the join; a link whose reason no
    // longer exists is left out.
    return QStringLiteral("SELECT cm_LoyaltyType.Description, cm_LoyaltyType.Name AS LoyaltyTypeName, %1.id, "
                          "%1.Loyalty_id, %1.Subj_id\r\nFROM %1 INNER JOIN cm_LoyaltyType ON %1.Loyalty_id = "
                          "cm_LoyaltyType.id\r\nWHERE Subj_id = :Subj_id")
        .arg(T);
}

QStringList TfmLoyalty::WrittenColumns() const
{
    // The two joined texts are not written, as they belong to cm_LoyaltyType.
    return {QStringLiteral("Loyalty_id"), QStringLiteral("Subj_id")};
}

void TfmLoyalty::CopyDisplay(const DataSet& Dictionary)
{
    List()->fieldByName(QStringLiteral("LoyaltyTypeName")).setValue(Dictionary.fieldByName(QStringLiteral("Name")).value());
    List()->fieldByName(QStringLiteral("Description"))
        .setValue(Dictionary.fieldByName(QStringLiteral("Description")).value());
}

} // namespace vcrm

#include "moc_TfmLoyalty.cpp"
