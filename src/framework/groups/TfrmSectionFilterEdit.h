#pragma once

#include "forms/TfrmEditTemplate.h"
#include "platform/data/DataSet.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vcrm {

class TSectionFilter;

// Edits one filter definition (plain editors, not bound to a dataset): the
// section, code, caption, type, dictionary or lookup query, and the filter
// string, which is proposed from the section's table until the user types
// one. OK checks the definition and copies it back.
class TfrmSectionFilterEdit : public TfrmEditTemplate
{
    Q_OBJECT
public:
    // Filter is the caller's and must outlive the dialog.
    TfrmSectionFilterEdit(TSectionFilter& Filter, QWidget* parent = nullptr);

    void Prepare();
    void LoadFromFilter();
    void SaveToFilter();
    // The first fault as a warning, its editor focused; true when none.
    bool Validate();
    // The lookup query run on a transaction that is rolled back: it needs the
    // key and display columns. Shows the outcome; true when it passed.
    bool TestQuery();
    void GenerateFilterString();
    void GenerateLookupSQL();
    void UpdateControls();
    void FillDictionaryList();
    // "...": a user dictionary picked in its own window (number 47, where
    // one can also be added); the list is read again and the pick chosen.
    void SelectUserDictionary();

    int GetSectionId() const;
    void SetSectionId(int Id);
    int GetSystemType() const;
    void SetSystemType(int Type);
    int GetDictionaryId() const;
    void SetDictionaryId(int Id);

    QComboBox* cmbSectionID() const { return m_cmbSectionID; }
    QLineEdit* edCode() const { return m_edCode; }
    QLineEdit* edDisplayName() const { return m_edDisplayName; }
    QComboBox* cmbSystemType() const { return m_cmbSystemType; }
    QComboBox* cmdDictionaryID() const { return m_cmdDictionaryID; }
    QLineEdit* edKeyFieldName() const { return m_edKeyFieldName; }
    QLineEdit* edDisplayFieldName() const { return m_edDisplayFieldName; }
    QPlainTextEdit* mmoFilterString() const { return m_mmoFilterString; }
    QPlainTextEdit* mmoCustomLookupSQL() const { return m_mmoCustomLookupSQL; }
    QPushButton* btnTestQuery() const { return m_btnTestQuery; }
    QPushButton* btnDictionary() const { return m_btnDictionary; }
    bool FilterStringTyped() const { return m_filterTyped; }
    // A definition without id gets a fresh random code when shown, unless
    // told not to (a copy keeps its code, so an unchanged copy is refused).
    void SetProposeCode(bool Value) { m_proposeCode = Value; }

protected:
    void FormShow() override;
    void btnOKClick() override;

private:
    void buildControls();
    void buildLookupMenu();
    void refuse(const QString& Message, QWidget* Control);

    TSectionFilter& m_filter;
    bool m_filterTyped = false;
    bool m_lookupTyped = false;
    bool m_filling = false;
    bool m_proposeCode = true;
    QList<QPair<QString, QString>> m_macros; // caption, text

    QComboBox* m_cmbSectionID;
    QLineEdit* m_edCode;
    QLineEdit* m_edDisplayName;
    QComboBox* m_cmbSystemType;
    QComboBox* m_cmdDictionaryID;
    QPushButton* m_btnDictionary;
    QLineEdit* m_edKeyFieldName;
    QLineEdit* m_edDisplayFieldName;
    QPlainTextEdit* m_mmoFilterString;
    QPlainTextEdit* m_mmoCustomLookupSQL;
    QPushButton* m_btnTestQuery;
};

// Shows the edit dialog on Filter with the caption; true (and Filter
// changed) when it ended with OK.
bool EditSectionFilter(const QString& Caption, TSectionFilter& Filter, QWidget* Parent = nullptr,
                       bool ProposeCode = true);
// As EditSectionFilter, and writes Filter into the row of Data its caller
// put in edit or insert while the dialog is open (ShowModalPosting): a
// change another user made meanwhile is asked about there, a refused write
// keeps the dialog and what was typed, a filter deleted meanwhile closes it.
// True when the row was written; the row is not cancelled here.
bool EditSectionFilterPosting(const QString& Caption, TSectionFilter& Filter, DataSet& Data, QWidget* Parent,
                              bool ProposeCode = true);

} // namespace vcrm
