/*
 * Supplies the query, the written columns and the displayed name for links between a subject and
 * cm_Source, and leaves the rest to the dictionary link page it derives from.
 */
#include "customers/TfmSource.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Field.h"

namespace vcrm {

TfmSource::TfmSource(QWidget* Parent)
    : TfmDictionaryLinkPage(Parent, QStringLiteral("fmSource"), QStringLiteral("fmSource\\grdData"), 10,
                            QStringLiteral("Source_id"),
                            QStringLiteral("Вы действительно хотите удалить источник информации?"))
{
    AddColumn("id", "id", false);
    AddColumn("SourceName", "Source");
    FinishGrid();
}

QString TfmSource::Statement(const QString& T) const
{
    // The inner join drops links whose source is no longer in cm_Source.
    return QStringLiteral("SELECT %1.id, %1.Subj_id, %1.Source_id, cm_Source.Name AS SourceName\r\nFROM %1 "
                          "INNER JOIN cm_Source ON %1.Source_id = cm_Source.ID\r\nWHERE Subj_id = :Subj_id")
        .arg(T);
}

QStringList TfmSource::WrittenColumns() const
{
    return {QStringLiteral("Subj_id!"), QStringLiteral("Source_id!")};
}

void TfmSource::CopyDisplay(const DataSet& Dictionary)
{
    // SourceName comes from the join, not the link table, so it is copied from the dictionary row
    // for the list to show it without a new query.
    List()->fieldByName(QStringLiteral("SourceName")).setValue(Dictionary.fieldByName(QStringLiteral("Name")).value());
}

} // namespace vcrm

#include "moc_TfmSource.cpp"
