/*
 * Builds and runs the dialog that edits one mail rule: its name, its conditions and the actions
 * taken on a matching message. Four boxes are bound to the current row of cdMailRules; the radio
 * buttons and the two lists keep their state in the controls until OK. btnOKClick then checks the
 * choices, copies flags and ids into the row and raises RuleDetailsPending before the base class
 * goes on. The condition and forwarding texts are not columns of that row: they are written
 * through a callback registered in dmEmail, which receives the rule's id. LoadConditions,
 * LoadActions and ReadDetails take in what is already stored for a rule.
 */
#include "mail/TfrmEmailRulesEdit.h"

#include "core/CommandGuard.h"
#include "core/MessageDlg.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "mail/RuleParamList.h"
#include "mail/TdmEmail.h"
#include "mail/TfrmRuleGroupEdit.h"
#include "mail/TfrmRulePatternEdit.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/bindings/CheckBoxBinding.h"
#include "platform/data/bindings/LineEditBinding.h"
#include "platform/data/bindings/PlainTextEditBinding.h"
#include "platform/i18n/TranslateText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vcrm {

namespace {

// Dictionary numbers for ShowDictionary. The id picked there is looked up in cdAccount or
// cdMailTemplate, so each number has to belong to the dictionary whose ids that data set holds.
constexpr int kAccountDictionary = 28;
constexpr int kTemplateDictionary = 54;

QLabel* heading(QWidget* parent, const char* text)
{
    auto* label = new QLabel(TranslateText(QLatin1String(text)), parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QRadioButton* radio(QWidget* parent, const char* name, const char* text)
{
    auto* button = new QRadioButton(TranslateText(QString::fromUtf8(text)), parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

// Adding the list to the layout makes the frame its parent, so the frame, and no longer the panel
// it was created with, deletes it.
QFrame* listFrame(QWidget* parent, RuleParamList* list)
{
    auto* frame = new QFrame(parent);
    frame->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list);
    return frame;
}

// A missing column and a null value both give an empty string, so callers need no check of their
// own.
QString textIn(const DataSet& row, const char* name)
{
    const Field* f = row.findField(QLatin1String(name));
    return f && !f->isNull() ? f->asString() : QString();
}

} // namespace

TfrmEmailRulesEdit::TfrmEmailRulesEdit(QWidget* parent)
    : TfrmEditTemplate(parent)
{
    setObjectName(QStringLiteral("frmEmailRulesEdit"));
    setWindowTitle(TranslateText(QStringLiteral("Rules")));
    setSizeGripEnabled(true);
    QWidget* panel = pnlControls();
    auto* layout = new QGridLayout(panel);
    m_edtName = new QLineEdit(panel);
    m_edtName->setObjectName(QStringLiteral("edtName"));
    SetBoxMaxLength(m_edtName, 255);
    m_edtDescription = new QPlainTextEdit(panel);
    m_edtDescription->setObjectName(QStringLiteral("edtDescription"));
    m_edtDescription->setFixedHeight(44);
    // The buddy link lets a shortcut letter in the translated caption move the focus to the editor
    // beside it.
    const auto label = [&](const char* text, QWidget* editor, int row) {
        auto* l = new QLabel(TranslateText(QLatin1String(text)), panel);
        l->setBuddy(editor);
        layout->addWidget(l, row, 0, Qt::AlignLeft | Qt::AlignTop);
        layout->addWidget(editor, row, 1);
    };
    label("eRuleName:", m_edtName, 0);
    label("Description:", m_edtDescription, 1);
    m_chkEnabled = new QCheckBox(TranslateText(QStringLiteral("Enable rule")), panel);
    m_chkEnabled->setObjectName(QStringLiteral("chkEnabled"));
    layout->addWidget(m_chkEnabled, 2, 1);

    auto* rules = new QVBoxLayout;
    // Both builders run before the layout is filled, because the lines below insert the radio
    // buttons and lists they create.
    buildConditions(panel);
    buildActions(panel);
    rules->addWidget(heading(panel, "1. Select the conditions for rule:"));
    rules->addWidget(m_rbAllMessages);
    rules->addWidget(m_rbFilteredMessages);
    rules->addWidget(listFrame(panel, m_edtConditions));
    rules->addSpacing(6);
    rules->addWidget(heading(panel, "2. Select the actions for rule:"));
    rules->addWidget(m_rbDeleteMessage);
    rules->addWidget(m_rbMakeAction);
    rules->addWidget(listFrame(panel, m_edtActions));
    m_rbStopProcessRules = new QCheckBox(TranslateText(QStringLiteral("Stop processing more rules")), panel);
    m_rbStopProcessRules->setObjectName(QStringLiteral("rbStopProcessRules"));
    rules->addWidget(m_rbStopProcessRules);
    layout->addLayout(rules, 3, 0, 1, 2);
    // Row 4 holds nothing and takes the spare height, so the rows above do not spread apart when
    // the dialog is enlarged.
    layout->setRowStretch(4, 1);

    new LineEditBinding(m_edtName, dsMainEdit(), QStringLiteral("name"));
    new PlainTextEditBinding(m_edtDescription, dsMainEdit(), QStringLiteral("Description"));
    new CheckBoxBinding(m_chkEnabled, dsMainEdit(), QStringLiteral("enabled"));
    new CheckBoxBinding(m_rbStopProcessRules, dsMainEdit(), QStringLiteral("isfinal"));
    // Listens to toggled rather than clicked, so the controls also follow when the binding changes
    // the box from the row.
    connect(m_chkEnabled, &QCheckBox::toggled, this, [this] { UpdateEnabledState(); });

    m_patternEditor = new TfrmRulePatternEdit(this);
    m_groupPicker = new TfrmRuleGroupEdit(this);
    SetFocusControl(m_edtName);
    if (dmEmail) {
        dsMainEdit()->setDataSet(&dmEmail->cdMailRules);
        // The callback holds a bare pointer to this dialog, which is why the destructor has to
        // take it back.
        dmEmail->editors.storeRuleDetails = [this](qint64 ruleId) { SaveRuleDetails(ruleId); };
    }
    resize(520, 560);
}

TfrmEmailRulesEdit::~TfrmEmailRulesEdit()
{
    // Without this reset a later store of a rule would call into a destroyed dialog. The module
    // itself may already be gone, hence the check.
    if (dmEmail)
        dmEmail->editors.storeRuleDetails = nullptr;
}

void TfrmEmailRulesEdit::buildConditions(QWidget* parent)
{
    m_rbAllMessages = radio(parent, "rbAllMessages", "eApply for all incoming messages");
    m_rbFilteredMessages = radio(parent, "rbFilteredMessages", "eApply only for messages where:");
    // All four radio buttons of the dialog share one parent, and Qt makes such buttons exclude
    // each other. The separate groups keep the choice of conditions independent of the choice of
    // actions.
    auto* group = new QButtonGroup(this);
    group->addButton(m_rbAllMessages);
    group->addButton(m_rbFilteredMessages);
    m_rbAllMessages->setChecked(true);
    m_edtConditions = new RuleParamList(QStringLiteral("CUSTOM"), parent);
    m_edtConditions->setObjectName(QStringLiteral("edtConditions"));
    for (const auto& [code, text] :
         {std::pair{RuleItem::To, "Field \"To\" contains"}, {RuleItem::Copy, "Field \"Copy\" contains"},
          {RuleItem::From, "Field \"From\" contains"}, {RuleItem::Subject, "Subject contains"},
          {RuleItem::Body, "Message text contains"}, {RuleItem::Account, "Resived via account"}})
        m_edtConditions->addItem(code, TranslateText(QLatin1String(text)), false);
    // clicked is not emitted by setChecked, so selecting this button from code leaves the
    // conditions alone; only a click wipes them.
    connect(m_rbAllMessages, &QRadioButton::clicked, this, [this] { ClearConditions(); });
    connect(m_edtConditions, &RuleParamList::paramClicked, this,
            [this](int code) { runCommand(this, [&] { ConditionClick(code); }); });
}

void TfrmEmailRulesEdit::buildActions(QWidget* parent)
{
    m_rbDeleteMessage = radio(parent, "rbDeleteMessage", "Do not download it from server");
    // what the receiving run does with such a message, said where it is chosen
    m_rbDeleteMessage->setToolTip(TranslateText(QStringLiteral("msgRuleDropsMessage")));
    m_rbMakeAction = radio(parent, "rbMakeAction", "Run next actions:");
    auto* group = new QButtonGroup(this);
    group->addButton(m_rbDeleteMessage);
    group->addButton(m_rbMakeAction);
    m_rbMakeAction->setChecked(true);
    m_edtActions = new RuleParamList(QString(), parent);
    m_edtActions->setObjectName(QStringLiteral("edtActions"));
    for (const auto& [code, text] : {std::pair{RuleItem::MoveToGroup, "Move message into group"},
                                     {RuleItem::ReplyWithTemplate, "Reply use teplate"},
                                     {RuleItem::ForwardTo, "Forward to"}})
        m_edtActions->addItem(code, TranslateText(QLatin1String(text)), true);
    connect(m_rbDeleteMessage, &QRadioButton::clicked, this, [this] { ClearActions(); });
    connect(m_edtActions, &RuleParamList::paramClicked, this,
            [this](int code) { runCommand(this, [&] { ActionClick(code); }); });
    // Neither the item nor the new state matters here: unticking an action selects "Run next
    // actions" just as ticking one does.
    connect(m_edtActions, &RuleParamList::itemToggled, this, [this](int, bool) { m_rbMakeAction->setChecked(true); });
}

// AccountId keeps its value. That does no harm to the stored row, since btnOKClick writes
// account_id only while the account item shows a value.
void TfrmEmailRulesEdit::ClearConditions()
{
    for (const int code : kRuleConditions)
        m_edtConditions->setValue(code, RuleUnsetValue());
}

// Resets text and tick together. FolderId and TemplateId stay as they were, but btnOKClick stores
// them only for ticked items, so both columns end up empty.
void TfrmEmailRulesEdit::ClearActions()
{
    for (const int code : kRuleActions) {
        m_edtActions->setValue(code, RuleUnsetValue());
        m_edtActions->setChecked(code, false);
    }
}

// Reads the detail rows of one rule into a map from item code to pattern text. Without the mail
// module the map is empty, the same as for a rule that has no details.
QMap<int, QString> TfrmEmailRulesEdit::storedDetails(qint64 ruleId)
{
    QMap<int, QString> details;
    if (!dmEmail)
        return details;
    DataSet& rows = dmEmail->cdMailRuleDetails;
    // Closed before the parameter changes, so that the open below fetches the rows of this rule
    // instead of keeping those of the rule read before.
    rows.close();
    dmEmail->qrMailRuleDetails.paramByName(QStringLiteral("R_id")).setAsInteger(ruleId);
    rows.open();
    for (rows.first(); !rows.eof(); rows.next()) {
        const int code = int(rows.fieldByName(QStringLiteral("exectype")).asInteger());
        // The first row of a code wins: two rows for To with the patterns "a" and "b" give "a", in
        // the order the query returns them.
        if (!details.contains(code))
            details.insert(code, rows.fieldByName(QStringLiteral("pattern")).asString());
    }
    rows.close();
    return details;
}

// Remembers the details as stored now, together with the rule they belong to, for SaveRuleDetails
// to hand over later. A new rule, with id 0, gets an empty map and no query is run.
void TfrmEmailRulesEdit::ReadDetails(qint64 RuleId)
{
    m_readRule = RuleId;
    m_readDetails = RuleId > 0 ? storedDetails(RuleId) : QMap<int, QString>();
}

// The texts come from the detail rows, but the account is kept as an id in the rule's row, so the
// caller passes its name. Items without a detail row keep what they show.
void TfrmEmailRulesEdit::LoadConditions(qint64 RuleId, const QString& AccountName)
{
    const QMap<int, QString> details = storedDetails(RuleId);
    // This relies on the codes from To to Body forming one range that includes the text
    // conditions; a text condition numbered outside it would not be loaded.
    for (auto it = details.cbegin(); it != details.cend(); ++it)
        if (it.key() >= RuleItem::To && it.key() <= RuleItem::Body)
            m_edtConditions->setValue(it.key(), it.value());
    // An empty name has to become the unset value, because btnOKClick and ConditionClick compare
    // with that value to tell whether an account is chosen.
    m_edtConditions->setValue(RuleItem::Account, AccountName.isEmpty() ? RuleUnsetValue() : AccountName);
}

// A group or template counts as chosen when its name is not empty. The forwarding text is set
// first, because its tick is derived from the value the list then holds.
void TfrmEmailRulesEdit::LoadActions(qint64 RuleId, const QString& GroupName, const QString& TemplateName)
{
    const QMap<int, QString> details = storedDetails(RuleId);
    if (details.contains(RuleItem::ForwardTo))
        m_edtActions->setValue(RuleItem::ForwardTo, details.value(RuleItem::ForwardTo));
    m_edtActions->setValue(RuleItem::MoveToGroup, GroupName);
    m_edtActions->setChecked(RuleItem::MoveToGroup, !GroupName.isEmpty());
    m_edtActions->setValue(RuleItem::ReplyWithTemplate, TemplateName);
    m_edtActions->setChecked(RuleItem::ReplyWithTemplate, !TemplateName.isEmpty());
    m_edtActions->setChecked(RuleItem::ForwardTo, m_edtActions->value(RuleItem::ForwardTo) != RuleUnsetValue());
}

// Takes a snapshot of both lists: the value of every item, ticked or not, and separately the codes
// of the ticked actions. The checks before OK and the store of the details both use it, so they
// read the lists in the same way.
TRuleParams TfrmEmailRulesEdit::Params() const
{
    TRuleParams params;
    for (const int code : kRuleConditions)
        params.values.insert(code, m_edtConditions->value(code));
    for (const int code : kRuleActions) {
        params.values.insert(code, m_edtActions->value(code));
        if (m_edtActions->isChecked(code))
            params.checked.insert(code);
    }
    return params;
}

bool TfrmEmailRulesEdit::HasConditions() const
{
    return Params().HasConditions();
}

bool TfrmEmailRulesEdit::CheckActions() const
{
    return Params().CheckActions();
}

// True means the pattern dialog was accepted, not that a pattern was entered: the result may still
// be the unset value, which callers test themselves. On cancel the list is untouched.
bool TfrmEmailRulesEdit::editPatterns(RuleParamList* list, int code)
{
    m_patternEditor->LoadPatterns(list->value(code));
    if (m_patternEditor->exec() != QDialog::Accepted)
        return false;
    list->setValue(code, m_patternEditor->Result());
    return true;
}

void TfrmEmailRulesEdit::ConditionClick(int code)
{
    if (code == RuleItem::Account) {
        const int chosen = ShowDictionary(kAccountDictionary, nullptr, QString(), QString(), true, false, false,
                                          AccountId);
        // locate also moves cdAccount to the chosen row, from which the name is then read. When
        // the choice is cancelled or the row is not found, both the id and the shown name stay as
        // they were.
        if (chosen > 0 && dmEmail && dmEmail->cdAccount.locate(QStringLiteral("id"), chosen)) {
            AccountId = chosen;
            m_edtConditions->setValue(code, textIn(dmEmail->cdAccount, "sendername"));
        }
    } else {
        editPatterns(m_edtConditions, code);
    }
    // Tests the value rather than the outcome of the pick, so clicking a condition that is already
    // set selects the filtered mode even if its dialog was cancelled.
    if (m_edtConditions->value(code) != RuleUnsetValue())
        m_rbFilteredMessages->setChecked(true);
}

QString TfrmEmailRulesEdit::ChosenFieldCaption(const QString& FieldName) const
{
    // the folder, the template and the account are picked in the lists of
    // actions and conditions
    const std::pair<const char*, std::pair<RuleParamList*, int>> chosen[] = {
        {"folder_id", {m_edtActions, RuleItem::MoveToGroup}},
        {"template_id", {m_edtActions, RuleItem::ReplyWithTemplate}},
        {"account_id", {m_edtConditions, RuleItem::Account}},
    };
    // Column names are compared without regard to case, so "FOLDER_ID" gives the text of the
    // MoveToGroup item. Other columns go to the base class.
    for (const auto& [column, item] : chosen)
        if (FieldName.compare(QLatin1String(column), Qt::CaseInsensitive) == 0)
            return item.first->text(item.second);
    return TfrmEditTemplate::ChosenFieldCaption(FieldName);
}

// Each kind of action has its own picker, and an item is ticked only after a choice was accepted.
// Cancelling leaves the id, the text and the tick unchanged.
void TfrmEmailRulesEdit::ActionClick(int code)
{
    if (code == RuleItem::MoveToGroup) {
        m_groupPicker->LoadGroups(FolderId);
        if (m_groupPicker->exec() == QDialog::Accepted && m_groupPicker->GroupId() > 0) {
            FolderId = m_groupPicker->GroupId();
            m_edtActions->setValue(code, m_groupPicker->GroupName());
            m_edtActions->setChecked(code, true);
        }
    } else if (code == RuleItem::ReplyWithTemplate) {
        const int chosen = ShowDictionary(kTemplateDictionary, nullptr, QString(), QString(), true, false, false,
                                          TemplateId);
        if (chosen > 0 && dmEmail && dmEmail->cdMailTemplate.locate(QStringLiteral("id"), chosen)) {
            TemplateId = chosen;
            m_edtActions->setValue(code, textIn(dmEmail->cdMailTemplate, "Name"));
            m_edtActions->setChecked(code, true);
        }
    } else if (editPatterns(m_edtActions, code) && m_edtActions->value(code) != RuleUnsetValue()) {
        m_edtActions->setChecked(code, true);
    }
    if (m_edtActions->isChecked(code))
        m_rbMakeAction->setChecked(true);
}

// The name, the description and the enabling box itself stay usable. Disabled controls keep their
// contents, and btnOKClick still checks and stores them, so a rule that is switched off does not
// lose its settings.
void TfrmEmailRulesEdit::UpdateEnabledState()
{
    const bool on = m_chkEnabled->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{m_rbAllMessages, m_rbFilteredMessages, m_edtConditions,
                                                      m_rbDeleteMessage, m_rbMakeAction, m_edtActions,
                                                      m_rbStopProcessRules})
        w->setEnabled(on);
}

void TfrmEmailRulesEdit::FormShow()
{
    if (dmEmail && dsMainEdit()->dataSet() != &dmEmail->cdMailRules)
        dsMainEdit()->setDataSet(&dmEmail->cdMailRules);
    DataSet* row = MainDataSet();
    // a new rule is on, as the column's default says
    if (row && row->state() == DataSet::State::Insert && row->fieldByName(QStringLiteral("enabled")).isNull())
        row->fieldByName(QStringLiteral("enabled")).setValue(1);
    TfrmEditTemplate::FormShow();
    // Called explicitly because toggled fires only on a change: for a rule that is off, the box
    // may stay unchecked throughout and the lists would remain enabled.
    UpdateEnabledState();
}

// Both checks come before the row is touched, so a refused OK leaves the dialog open and the row
// unchanged.
void TfrmEmailRulesEdit::btnOKClick()
{
    if (m_rbFilteredMessages->isChecked() && !HasConditions()) {
        ShowMessageDlg(TranslateText(QStringLiteral("msgNeedToSetConditions")), mtWarning, MsgButtons::OK, 0, mbOK);
        return;
    }
    if (m_rbMakeAction->isChecked() && !CheckActions()) {
        ShowMessageDlg(TranslateText(QStringLiteral("msgNeedToSetActions")), mtWarning, MsgButtons::OK, 0, mbOK);
        return;
    }
    DataSet* row = MainDataSet();
    if (row && dmEmail) {
        if (!row->isEditing())
            row->edit();
        // Writes the id only for a chosen item and otherwise empties the column: with FolderId 7
        // and the group action unticked, folder_id becomes null, and the earlier choice is not
        // stored.
        const auto setId = [row](const char* name, bool set, qint64 id) {
            Field& f = row->fieldByName(QLatin1String(name));
            if (set && id > 0)
                f.setValue(id);
            else
                f.clear();
        };
        // an empty flag shows as off: left off, it stays empty
        const bool inserting = row->state() == DataSet::State::Insert;
        // An existing row is written only where the flag really changes. Null with the control off
        // compares false with false and is left alone; a stored 1 with the control off becomes 0.
        // A new row gets an explicit 0 or 1.
        const auto setFlag = [row, inserting](const char* name, bool on) {
            Field& f = row->fieldByName(QLatin1String(name));
            if (inserting || (!f.isNull() && f.asInteger() != 0) != on)
                f.setValue(on ? 1 : 0);
        };
        setFlag("isentire", m_rbAllMessages->isChecked());
        setFlag("isaction", m_rbMakeAction->isChecked());
        setFlag("isfinal", m_rbStopProcessRules->isChecked());
        setId("folder_id", m_edtActions->isChecked(RuleItem::MoveToGroup), FolderId);
        setId("template_id", m_edtActions->isChecked(RuleItem::ReplyWithTemplate), TemplateId);
        // The account is a condition, so it counts only in filtered mode and while its item shows
        // a value; an AccountId left from an earlier pick is dropped.
        setId("account_id",
              m_rbFilteredMessages->isChecked() && m_edtConditions->value(RuleItem::Account) != RuleUnsetValue(),
              AccountId);
        // Raised before the base class handles OK, so that a store made during that call already
        // finds it set.
        dmEmail->RuleDetailsPending = true;
    }
    TfrmEditTemplate::btnOKClick();
}

// Runs as the callback set in the constructor and takes the lists as they stand at that moment.
// The details read earlier are passed along only if they belong to this very rule; for a new rule,
// or one other than ReadDetails saw, nullopt says that there is nothing to compare with.
void TfrmEmailRulesEdit::SaveRuleDetails(qint64 RuleId)
{
    if (dmEmail)
        StoreRuleDetails(*dmEmail, RuleId, Params(), m_rbFilteredMessages->isChecked(),
                         RuleId > 0 && RuleId == m_readRule ? std::optional(m_readDetails) : std::nullopt);
}

// The base class goes first, because only afterwards does isVisible tell whether the dialog really
// closed. If it stays open, the flag is kept.
void TfrmEmailRulesEdit::done(int result)
{
    TfrmEditTemplate::done(result);
    // once the dialog is closed nothing it showed may reach a later write
    if (!isVisible() && dmEmail)
        dmEmail->RuleDetailsPending = false;
}

} // namespace vcrm

#include "moc_TfrmEmailRulesEdit.cpp"
