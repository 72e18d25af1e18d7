/*
 * Shows the rules as a list that the user reorders, and stores the new positions on OK. LoadRules
 * copies names and ids out of the caller's data set and keeps a pointer to it; the move buttons
 * change just the list, so Cancel leaves the stored order alone. btnOKClick then writes the list
 * order back through that pointer, so the data set has to live until then.
 */
#include "mail/TfrmRuleOrderEdit.h"

#include "controls/TWebStyleButton.h"
#include "core/CommandGuard.h"
#include "framework/dictionaries/DictionaryForms.h"
#include "mail/TdmEmail.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/db/Transaction.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QListWidget>

namespace vcrm {

namespace {

// The rule's id travels with its list item, so rules of the same name stay distinct after any
// move.
constexpr int kIdRole = Qt::UserRole + 1;

} // namespace

TfrmRuleOrderEdit::TfrmRuleOrderEdit(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmRuleOrderEdit"));
    setWindowTitle(TranslateText(QStringLiteral("Rule order")));
    m_lbRuleOrder = new QListWidget(this);
    m_lbRuleOrder->setObjectName(QStringLiteral("lbRuleOrder"));
    m_btnUp = CommandButton(this, "btnUp", "Move up");
    m_btnDown = CommandButton(this, "btnDown", "Move down");
    m_btnOK = CommandButton(this, "btnOK", "OK");
    m_btnCancel = CommandButton(this, "btnCancel", "Cancel");
    for (TWebStyleButton* b : {m_btnUp, m_btnDown})
        b->setFixedWidth(95);
    auto* layout = new QGridLayout(this);
    layout->addWidget(m_lbRuleOrder, 0, 0, 3, 1);
    layout->addWidget(m_btnUp, 0, 1);
    layout->addWidget(m_btnDown, 1, 1);
    layout->setRowStretch(2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnOK);
    buttons->addWidget(m_btnCancel);
    layout->addLayout(buttons, 3, 0, 1, 2);
    connect(m_btnUp, &QAbstractButton::clicked, this, [this] { btnUpClick(); });
    connect(m_btnDown, &QAbstractButton::clicked, this, [this] { btnDownClick(); });
    // btnOKClick passes a failed save on as an exception, so it runs through runCommand; the move
    // buttons touch just the list and are connected directly.
    connect(m_btnOK, &QAbstractButton::clicked, this, [this] { runCommand(this, [this] { btnOKClick(); }); });
    connect(m_btnCancel, &QAbstractButton::clicked, this, &QDialog::reject);
    resize(360, 300);
}

void TfrmRuleOrderEdit::LoadRules(DataSet& rules)
{
    m_rules = &rules;
    m_lbRuleOrder->clear();
    rules.disableControls();
    const int kept = rules.recNo();
    // The list takes the order in which the set delivers its records; nothing is sorted here.
    for (rules.first(); !rules.eof(); rules.next()) {
        auto* item = new QListWidgetItem(rules.fieldByName(QStringLiteral("name")).asString(), m_lbRuleOrder);
        item->setData(kIdRole, rules.fieldByName(QStringLiteral("id")).asInteger());
    }
    if (kept > 0)
        rules.setRecNo(kept);
    rules.enableControls();
    if (m_lbRuleOrder->count() > 0)
        m_lbRuleOrder->setCurrentRow(0);
}

QList<qint64> TfrmRuleOrderEdit::RuleIds() const
{
    QList<qint64> ids;
    for (int i = 0; i < m_lbRuleOrder->count(); ++i)
        ids << m_lbRuleOrder->item(i)->data(kIdRole).toLongLong();
    return ids;
}

void TfrmRuleOrderEdit::move(int by)
{
    const int row = m_lbRuleOrder->currentRow();
    const int to = row + by;
    // Nothing moves without a selected row or past either end: with three rules, row 0 moved up
    // gives -1 and row 2 moved down gives 3.
    if (row < 0 || to < 0 || to >= m_lbRuleOrder->count())
        return;
    // Taking the item out first needs no correction of the target: with A, B, C and row 0 moved by
    // 1, B, C remain and A goes in at 1, giving B, A, C.
    QListWidgetItem* item = m_lbRuleOrder->takeItem(row);
    m_lbRuleOrder->insertItem(to, item);
    // The selection follows the rule, so repeated clicks keep moving the same one.
    m_lbRuleOrder->setCurrentRow(to);
}

void TfrmRuleOrderEdit::btnUpClick()
{
    move(-1);
}

void TfrmRuleOrderEdit::btnDownClick()
{
    move(1);
}

void TfrmRuleOrderEdit::btnOKClick()
{
    if (m_rules && dmEmail) {
        // the order is all that is written: the rule posts leave the details be
        dmEmail->RuleDetailsPending = false;
        DataSet& rules = *m_rules;
        Transaction transaction(dmEmail->connection());
        rules.disableControls();
        try {
            int position = 0;
            for (const qint64 id : RuleIds()) {
                // Counted even when the rule is no longer found, which leaves a gap but keeps the
                // order: for ids 7, 9, 4 with 9 gone, 7 gets 1 and 4 gets 3.
                ++position;
                if (!rules.locate(QStringLiteral("id"), id))
                    continue;
                rules.edit();
                rules.fieldByName(QStringLiteral("execorder")).setValue(position);
                rules.post();
            }
            transaction.commit();
        } catch (...) {
            // A failed post can leave the record in edit mode, so the edit is dropped before the
            // controls are enabled again.
            if (rules.isEditing())
                rules.cancel();
            rules.enableControls();
            throw; // the dictionary reads the stored order again
        }
        rules.enableControls();
    }
    accept();
}

} // namespace vcrm

#include "moc_TfrmRuleOrderEdit.cpp"
