/*
 * Edits one dated entry on the current row of the data set given to the constructor. The rows are
 * made by DialogRows, and each stands for one column. The type can be chosen in the box or in the
 * dictionary; both ways must leave its id and its name in the row together.
 */
#include "customers/TfrmContactDateEdit.h"

#include "controls/TWebStyleButton.h"
#include "core/CommandGuard.h"
#include "core/TdmMain.h"
#include "framework/dictionaries/DictionaryForms.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QPlainTextEdit>

namespace vcrm {

namespace {

// the dictionary of memorable-date types
constexpr int kDateTypeDictionary = 11;

} // namespace

// The data set is attached before the rows are made. dmMain must already exist, since its type
// list is used without a test.
TfrmContactDateEdit::TfrmContactDateEdit(DataSet& Data, QWidget* parent)
    : TfrmEditTemplate(parent)
{
    setObjectName(QStringLiteral("frmContactDateEdit"));
    dsMainEdit()->setDataSet(&Data);
    DialogRows rows(this);
    m_edtPersonDate = rows.Date("edtPersonDate", "eDate:", QStringLiteral("ContactDate"));
    m_edtEvent = rows.Lookup("edtEvent", "eDateEvent:", QStringLiteral("ContactDateType_id"),
                             dmMain->Chain(QStringLiteral("ContactDateType")).cd, &m_btnEvent, "btnEvent");
    m_edtDescription = rows.Memo("edtDescription", "eDescription:", QStringLiteral("Description"));
    connect(m_edtEvent, &QComboBox::activated, this, [this] { runCommand(this, [this] { typeChosen(); }); });
    connect(m_btnEvent, &QPushButton::clicked, this, [this] { runCommand(this, [this] { pickType(); }); });
    SetFocusControl(m_edtPersonDate);
    resize(400, 220);
}

void TfrmContactDateEdit::FormShow()
{
    // Opened first, so the base's FormShow already finds the types there.
    if (DataSet* types = dmMain->Chain(QStringLiteral("ContactDateType")).cd; !types->isActive())
        types->open();
    TfrmEditTemplate::FormShow();
    if (m_edtPersonDate->isEnabled())
        m_edtPersonDate->setFocus(Qt::OtherFocusReason);
}

// Fills in the name column to match the choice; outside an edit it writes nothing.
void TfrmContactDateEdit::typeChosen()
{
    // the list shows the type's name beside the date
    DataSet* data = MainDataSet();
    if (data && data->isEditing())
        data->fieldByName(QStringLiteral("ContactDateTypeName")).setAsString(m_edtEvent->currentText());
}

// Works on a row already being edited and never starts an edit itself.
void TfrmContactDateEdit::pickType()
{
    DataSet* data = MainDataSet();
    if (!data || !data->isEditing() || !m_btnEvent->isEnabled())
        return;
    // An empty type is passed to the dictionary as 0.
    const Field& type = data->fieldByName(QStringLiteral("ContactDateType_id"));
    ShowDictionary(kDateTypeDictionary, data, QStringLiteral("ContactDateType_id"), QStringLiteral("ContactDateTypeName"),
                   true, false, false, type.isNull() ? 0 : type.asInteger());
}

} // namespace vcrm

#include "moc_TfrmContactDateEdit.cpp"
