#include "shell/changelog/TfmChangeLogData.h"

#include "core/sql/TSQLConditions.h"
#include "core/sql/TSQLEngine.h"
#include "core/sql/TSQLFields.h"
#include "core/sql/TSQLFrom.h"
#include "platform/i18n/TranslateText.h"

namespace vcrm {

TfmChangeLogData::TfmChangeLogData(QWidget* Owner, const QString& RegistryKey, int SectionId)
    : TfmSectionData(Owner, RegistryKey, SectionId)
{
    setObjectName(QStringLiteral("fmChangeLogData"));
}

void TfmChangeLogData::BuildEngine(int TypeId)
{
    TfmSectionData::BuildEngine(TypeId);
    if (SectionId() <= 0 || !MainFromItem())
        return;
    const quint8 all = ffAlwaysSelected | ffGridColumn | ffDefaultSelected | ffFilter;
    auto caption = [](const char* alias) { return TranslateText(QString::fromLatin1(alias)); };
    TSQLFields& log = MainFromItem()->Fields;
    log.AddField(QStringLiteral("cm_ChangeLog.TableName"), QStringLiteral("TableName"), caption("TableName"), dtString,
                 all, 24, true, false);
    // the moment of the change, not only its day
    log.AddField(QStringLiteral("cm_ChangeLog.DateDone"), QStringLiteral("DateDone"), caption("DateDone"), dtDateTime,
                 all, 26, true, false);
    log.AddField(QStringLiteral("cm_ChangeLog.Subj_id"), QStringLiteral("Subj_id"), caption("Subj_id"), dtInteger, all,
                 27, true, false);
    log.AddField(QStringLiteral("cm_ChangeLog.Description"), QStringLiteral("Description"), caption("Description"),
                 dtLargeText, ffAlwaysSelected | ffGridColumn | ffDefaultSelected, -1, true, false);
    TSQLJoinItem* contact = Engine()->Joins().AddJoin(QStringLiteral("cm_Contact"), QString(), jkLeftOuter,
                                                      QStringLiteral("cm_ChangeLog.Contact_id = cm_Contact.id"), false);
    contact->Fields.AddField(QStringLiteral("cm_Contact.Name"), QStringLiteral("ContactName"), caption("ContactName"),
                             dtString, ffGridColumn, 23, true, false);
    TSQLJoinItem* action = Engine()->Joins().AddJoin(
        QStringLiteral("cm_ChangeLogAction"), QString(), jkLeftOuter,
        QStringLiteral("cm_ChangeLog.Action_id = cm_ChangeLogAction.id"), false);
    action->Fields.AddField(QStringLiteral("cm_ChangeLogAction.Name"), QStringLiteral("ActionName"),
                            caption("ActionName"), dtString, ffGridColumn, 23, true, false);
}

void TfmChangeLogData::EnableConditions(bool SingleRecord)
{
    TfmSectionData::EnableConditions(SingleRecord);
    if (!SingleRecord && !FilterFrame && CustomFilterCondition())
        CustomFilterCondition()->Enabled = false;
}

} // namespace vcrm
