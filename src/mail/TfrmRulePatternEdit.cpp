/*
 * Edits a set of rule patterns held as one joined text. LoadPatterns splits the text into the list
 * box, Add and Delete change the list, and Result joins it again. The list box is the only store
 * of the entries, so Entries and Result give what it shows at that moment. updateButtons alone
 * decides when Add and Delete are enabled.
 */
#include "mail/TfrmRulePatternEdit.h"

#include "controls/TWebStyleButton.h"
#include "framework/dictionaries/DictionaryForms.h"
#include "mail/MailRuleParams.h"
#include "platform/i18n/TranslateText.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace vcrm {

TfrmRulePatternEdit::TfrmRulePatternEdit(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmRulePatternEdit"));
    setWindowTitle(TranslateText(QStringLiteral("Params")));
    m_edtPattern = new QLineEdit(this);
    m_edtPattern->setObjectName(QStringLiteral("edtPattern"));
    m_edtPatternCollection = new QListWidget(this);
    m_edtPatternCollection->setObjectName(QStringLiteral("edtPatternCollection"));
    m_btnAdd = CommandButton(this, "btnAdd", "Add");
    m_btnRemove = CommandButton(this, "btnRemove", "Delete");
    m_btnOK = CommandButton(this, "btnOK", "OK");
    m_btnCancel = CommandButton(this, "btnCancel", "Cancel");

    auto* layout = new QGridLayout(this);
    auto* patternLabel = new QLabel(TranslateText(QStringLiteral("eCondition:")), this);
    patternLabel->setBuddy(m_edtPattern);
    auto* listLabel = new QLabel(TranslateText(QStringLiteral("eConditionsList:")), this);
    listLabel->setBuddy(m_edtPatternCollection);
    layout->addWidget(patternLabel, 0, 0, 1, 2);
    layout->addWidget(m_edtPattern, 1, 0);
    layout->addWidget(m_btnAdd, 1, 1);
    layout->addWidget(listLabel, 2, 0, 1, 2);
    // The list spans rows 3 and 4 while Delete sits in row 3; row 4 takes the spare height, so the
    // list grows and Delete stays level with its top.
    layout->addWidget(m_edtPatternCollection, 3, 0, 2, 1);
    layout->addWidget(m_btnRemove, 3, 1, Qt::AlignTop);
    layout->setRowStretch(4, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnOK);
    buttons->addWidget(m_btnCancel);
    layout->addLayout(buttons, 5, 0, 1, 2);

    connect(m_edtPattern, &QLineEdit::textChanged, this, [this] { updateButtons(); });
    connect(m_btnAdd, &QAbstractButton::clicked, this, [this] { btnAddClick(); });
    connect(m_btnRemove, &QAbstractButton::clicked, this, [this] { btnRemoveClick(); });
    // Text still in the input field is not part of Result; only Add moves it into the list.
    connect(m_btnOK, &QAbstractButton::clicked, this, &QDialog::accept);
    connect(m_btnCancel, &QAbstractButton::clicked, this, &QDialog::reject);
    resize(380, 300);
    updateButtons();
}

void TfrmRulePatternEdit::LoadPatterns(const QString& text)
{
    m_edtPattern->clear();
    m_edtPatternCollection->clear();
    m_edtPatternCollection->addItems(SplitRulePatterns(text));
    // Must follow the filling of the list: the clear() above signals a change too early for that,
    // and not at all if the field was already empty.
    updateButtons();
}

QStringList TfrmRulePatternEdit::Entries() const
{
    QStringList entries;
    for (int i = 0; i < m_edtPatternCollection->count(); ++i)
        entries << m_edtPatternCollection->item(i)->text();
    return entries;
}

QString TfrmRulePatternEdit::Result() const
{
    return JoinRulePatterns(Entries());
}

void TfrmRulePatternEdit::updateButtons()
{
    const QString input = m_edtPattern->text();
    // An entry holding the separator would come back from the joined text as two. Trimming serves
    // the blank test only, so spaces around an entry are kept.
    m_btnAdd->setEnabled(!input.trimmed().isEmpty() && !input.contains(RulePatternSeparator()));
    m_btnRemove->setEnabled(m_edtPatternCollection->count() > 0);
}

void TfrmRulePatternEdit::btnAddClick()
{
    updateButtons();
    if (!m_btnAdd->isEnabled())
        return;
    const QString input = m_edtPattern->text();
    // With "Foo" listed, "foo" is not added again, yet the field is cleared as after a real
    // addition.
    if (!Entries().contains(input, Qt::CaseInsensitive))
        m_edtPatternCollection->addItem(input);
    m_edtPattern->clear();
    m_edtPattern->setFocus(Qt::OtherFocusReason);
    updateButtons();
}

void TfrmRulePatternEdit::btnRemoveClick()
{
    // Deleting a QListWidgetItem also takes it out of its list; with no current item this deletes
    // null, which does nothing.
    delete m_edtPatternCollection->currentItem();
    updateButtons();
}

void TfrmRulePatternEdit::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_edtPattern->setFocus(Qt::OtherFocusReason);
}

} // namespace vcrm

#include "moc_TfrmRulePatternEdit.cpp"
