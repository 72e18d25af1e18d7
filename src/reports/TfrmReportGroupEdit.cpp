/*
 * Edits one row of dmReport's cdReportGroup: the constructor ties the two editors to Name and
 * Description through dsMainEdit, and the inherited dialog does the rest.
 */
#include "reports/TfrmReportGroupEdit.h"

#include "framework/dictionaries/DictionaryForms.h"
#include "reports/TdmReport.h"
#include "platform/data/DataSource.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace vcrm {

TfrmReportGroupEdit::TfrmReportGroupEdit(QWidget* parent)
    : TfrmEditTemplate(parent)
{
    setObjectName(QStringLiteral("frmReportGroupEdit"));
    // Without the data module the dialog is still built, but with no data set.
    if (dmReport)
        dsMainEdit()->setDataSet(&dmReport->cdReportGroup);
    DialogRows rows(this);
    edtName = rows.Line("edtName", "eGroup:", QStringLiteral("Name"), 40);
    edtDescription = rows.Memo("edtDescription", "eDescription:", QStringLiteral("Description"));
    SetFocusControl(edtName);
    resize(420, 260);
}

} // namespace vcrm

#include "moc_TfrmReportGroupEdit.cpp"
