/*
 * Builds a one-field dialog that edits the name on the current row of the mail groups list.
 */
#include "mail/TfrmMailGroupEdit.h"

#include "framework/dictionaries/DictionaryForms.h"
#include "mail/TdmEmail.h"
#include "platform/data/DataSource.h"
#include "platform/i18n/TranslateText.h"

#include <QLineEdit>

namespace vcrm {

TfrmMailGroupEdit::TfrmMailGroupEdit(QWidget* parent)
    : TfrmEditTemplate(parent)
{
    setObjectName(QStringLiteral("frmMailGroupEdit"));
    setWindowTitle(TranslateText(QStringLiteral("frmMailGroupEdit")));
    // The list is attached before the name box is made; without the data module nothing is
    // attached here.
    if (dmEmail)
        dsMainEdit()->setDataSet(&dmEmail->cdMailGroup);
    DialogRows rows(this);
    eName = rows.Line("eName", "eName:", QStringLiteral("Name"), 50);
    SetFocusControl(eName);
    resize(380, 130);
}

} // namespace vcrm

#include "moc_TfrmMailGroupEdit.cpp"
