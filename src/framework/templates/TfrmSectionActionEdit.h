#pragma once

#include "forms/TfrmEditTemplate.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

namespace vcrm {

class DataSet;
class TSectionAction;

// Edits one action of a section's actions panel: code (upper-case), name,
// description and whether a group begins with it. OK is refused while the
// code is empty or taken by another action of the section, or the name is
// empty.
class TfrmSectionActionEdit : public TfrmEditTemplate
{
    Q_OBJECT
public:
    TfrmSectionActionEdit(TSectionAction& Action, QWidget* parent = nullptr);

    QLineEdit* edCode() const { return m_edCode; }
    QLineEdit* edName() const { return m_edName; }
    QPlainTextEdit* mmoDescription() const { return m_mmoDescription; }
    QCheckBox* cbBeginGroup() const { return m_cbBeginGroup; }

    // False (with a warning, the faulty control focused) when the entries
    // cannot be stored; otherwise writes them into the action.
    bool Validate();
    // The editors show the action's values.
    void ShowAction();

protected:
    void btnOKClick() override;

private:
    TSectionAction& m_action;
    QLineEdit* m_edCode;
    QLineEdit* m_edName;
    QPlainTextEdit* m_mmoDescription;
    QCheckBox* m_cbBeginGroup;
};

// Shows the dialog for Action with Caption; true when it ended with OK (the
// action then holds the entries).
bool EditSectionAction(const QString& Caption, TSectionAction& Action, QWidget* Parent);
// As EditSectionAction, and writes the action into the row of Data (its
// cm_SectionAction row, put in edit or insert by the caller) while the
// dialog is open (ShowModalPosting): a change another user made meanwhile
// is asked about there, a refused write keeps the dialog and what was
// typed, an action deleted meanwhile closes it. A new action is placed last
// in its section. True when the row was written; the row is not cancelled
// here.
bool EditSectionActionPosting(const QString& Caption, TSectionAction& Action, DataSet& Data, QWidget* Parent);

} // namespace vcrm
