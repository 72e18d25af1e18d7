/*
 * Turns the rows chosen in a section's list into the parameters of a report: their ids become a
 * condition on IdColumn, their names a readable line, and both are set on Runner, which is filled
 * here but not started.
 */
#include "framework/templates/SelectionReportFilter.h"

#include "core/services/IReportRunner.h"
#include "forms/GridRoutines.h"
#include "framework/templates/TfmInnerTemplate.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"

#include <QStringList>
#include <QVariant>

namespace vcrm {

void SetSelectionReportFilter(const TfmInnerTemplate& Section, IReportRunner& Runner, const QString& IdColumn,
                              const QString& Label, bool HasCurrent, const QString& Separator)
{
    QStringList ids;
    QString names;
    // A single chosen row counts as none: the focused row is taken instead, even when it is a
    // different one.
    if (Section.GetSelectedCount() >= 2) {
        for (const QVariant& id : GetSelectedValues(*Section.grdData(), QStringLiteral("id"), false))
            ids << QString::number(id.toLongLong());
        names = Section.GetSelectedNamesText();
    } else if (HasCurrent) {
        ids << QString::number(Section.GetCurrentId());
        names = u'\'' + Section.GetFieldValue(QStringLiteral("Name")).toString() + u'\'';
    }
    // With IdColumn "t.id", ids 5 and 7 and Separator ",", the text is "t.id in (5,7)".
    Runner.SetParam(QStringLiteral("Filter"), QString(IdColumn + QStringLiteral(" in (") + ids.join(Separator) + u')'));
    Runner.SetParam(QStringLiteral("FilterText"), QString(TranslateText(Label) + QStringLiteral(": ") + names));
    Runner.SetParam(QStringLiteral("Filter2"), QString());
    Runner.SetParam(QStringLiteral("FilterText2"), QString());
}

} // namespace vcrm
