#pragma once

#include "forms/TfrmEditTemplate.h"
#include "mail/MailRuleParams.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

namespace vcrm {

class RuleParamList;
class TfrmRuleGroupEdit;
class TfrmRulePatternEdit;

// "Rules": one of the user's mail rules. The conditions (the address fields,
// subject and body patterns, the receiving account) and the actions (move
// into a group, answer with a template, forward) are items whose parameters
// are chosen by clicking them. The rule row is posted by the dictionary's
// edit loop; its detail rows follow in the same write (SaveRuleDetails,
// called by the data module while the row is stored).
class TfrmEmailRulesEdit : public TfrmEditTemplate
{
    Q_OBJECT
public:
    explicit TfrmEmailRulesEdit(QWidget* parent = nullptr);
    ~TfrmEmailRulesEdit() override;

    QLineEdit* edtName() const { return m_edtName; }
    QPlainTextEdit* edtDescription() const { return m_edtDescription; }
    QCheckBox* chkEnabled() const { return m_chkEnabled; }
    QRadioButton* rbAllMessages() const { return m_rbAllMessages; }
    QRadioButton* rbFilteredMessages() const { return m_rbFilteredMessages; }
    RuleParamList* edtConditions() const { return m_edtConditions; }
    QRadioButton* rbDeleteMessage() const { return m_rbDeleteMessage; }
    QRadioButton* rbMakeAction() const { return m_rbMakeAction; }
    RuleParamList* edtActions() const { return m_edtActions; }
    QCheckBox* rbStopProcessRules() const { return m_rbStopProcessRules; }
    TfrmRulePatternEdit* PatternEditor() const { return m_patternEditor; }
    TfrmRuleGroupEdit* GroupPicker() const { return m_groupPicker; }

    // The ids behind the group, template and account parameters.
    qint64 FolderId = 0;
    qint64 TemplateId = 0;
    qint64 AccountId = 0;

    // Keeps the rule's detail rows as they are now (none for 0): its save
    // writes only the details that differ from them.
    void ReadDetails(qint64 RuleId);
    // Every condition back to unset.
    void ClearConditions();
    // Every action back to unset and unticked.
    void ClearActions();
    // The stored patterns of a rule into the condition items, and the
    // account's sender name (empty: unset).
    void LoadConditions(qint64 RuleId, const QString& AccountName);
    // The stored forward list into its item, the group and template names
    // into theirs; an item with a value is ticked.
    void LoadActions(qint64 RuleId, const QString& GroupName, const QString& TemplateName);
    bool HasConditions() const;
    bool CheckActions() const;
    void UpdateEnabledState();
    // Writes the detail rows of the rule posted now (the data module calls it
    // inside the rule's write).
    void SaveRuleDetails(qint64 RuleId);
    // The values and ticks shown now.
    TRuleParams Params() const;
    void done(int result) override;
    QString ChosenFieldCaption(const QString& FieldName) const override;

    // What clicking a condition's or an action's parameter does.
    void ConditionClick(int code);
    void ActionClick(int code);

protected:
    void FormShow() override;
    void btnOKClick() override;

private:
    void buildConditions(QWidget* parent);
    void buildActions(QWidget* parent);
    bool editPatterns(RuleParamList* list, int code);
    // The stored detail rows of a rule by `exectype` (the first of each).
    static QMap<int, QString> storedDetails(qint64 ruleId);

    QLineEdit* m_edtName = nullptr;
    QPlainTextEdit* m_edtDescription = nullptr;
    QCheckBox* m_chkEnabled = nullptr;
    QRadioButton* m_rbAllMessages = nullptr;
    QRadioButton* m_rbFilteredMessages = nullptr;
    RuleParamList* m_edtConditions = nullptr;
    QRadioButton* m_rbDeleteMessage = nullptr;
    QRadioButton* m_rbMakeAction = nullptr;
    RuleParamList* m_edtActions = nullptr;
    QCheckBox* m_rbStopProcessRules = nullptr;
    TfrmRulePatternEdit* m_patternEditor = nullptr; // child
    TfrmRuleGroupEdit* m_groupPicker = nullptr;     // child
    qint64 m_readRule = 0;            // the rule whose details were read
    QMap<int, QString> m_readDetails; // its details then, by exectype
};

} // namespace vcrm
