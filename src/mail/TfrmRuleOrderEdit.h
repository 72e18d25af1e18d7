#pragma once

#include <QDialog>

class QListWidget;

namespace vcrm {

class DataSet;
class TWebStyleButton;

// "Rule order": the user's rules in the order they run; OK writes that order
// into the rules (1, 2, 3 ... from the top), and nothing else of them.
class TfrmRuleOrderEdit : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmRuleOrderEdit(QWidget* parent = nullptr);

    // Lists the rule names of `rules` in their order, the first selected.
    void LoadRules(DataSet& rules);
    // The rule ids in the order shown.
    QList<qint64> RuleIds() const;

    QListWidget* lbRuleOrder() const { return m_lbRuleOrder; }
    TWebStyleButton* btnUp() const { return m_btnUp; }
    TWebStyleButton* btnDown() const { return m_btnDown; }
    TWebStyleButton* btnOK() const { return m_btnOK; }
    TWebStyleButton* btnCancel() const { return m_btnCancel; }

    void btnUpClick();
    void btnDownClick();
    // Writes the order into the rules listed by LoadRules, all or none, and
    // closes the dialog.
    void btnOKClick();

private:
    void move(int by);

    DataSet* m_rules = nullptr;          // not owned
    QListWidget* m_lbRuleOrder;          // child
    TWebStyleButton* m_btnUp;            // child
    TWebStyleButton* m_btnDown;          // child
    TWebStyleButton* m_btnOK;            // child
    TWebStyleButton* m_btnCancel;        // child
};

} // namespace vcrm
