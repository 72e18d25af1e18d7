#pragma once

#include "framework/dictionaries/TdictTemplate.h"

class QFrame;
class QLabel;

namespace vcrm {

class TfrmEmailRulesEdit;
class TfrmRuleOrderEdit;

// "Message rules": the logged-in user's mail rules in the order they run.
// Each user keeps his own rules, whatever his rights on the dictionaries.
class TdictEmailRules : public TdictTemplate
{
    Q_OBJECT
public:
    explicit TdictEmailRules(QWidget* parent = nullptr);

    QFrame* pnlSetOrder() const { return m_pnlSetOrder; }
    QLabel* ParamLabel1() const { return m_paramLabel; }
    TfrmRuleOrderEdit* OrderDialog() const { return m_orderDialog; }

    void UpdateReadOnly() override;
    void UpdateButtons() override;
    void AddRecord() override;
    void EditRecord() override;
    void CopyRecord() override;
    void DeleteRecord() override;
    void grdDataDblClick() override;
    // Fills the rule editor from the current rule.
    void InitParamControls();
    // The link above the grid: the order dialog over the rules.
    void ParamLabel1Click();

private:
    TfrmEmailRulesEdit* rulesEditor() const;
    void resetEditor();

    QFrame* m_pnlSetOrder = nullptr;          // child
    QLabel* m_paramLabel = nullptr;           // child
    TfrmRuleOrderEdit* m_orderDialog = nullptr; // child
};

} // namespace vcrm
