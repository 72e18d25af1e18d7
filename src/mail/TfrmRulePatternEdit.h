#pragma once

#include <QDialog>

class QLineEdit;
class QListWidget;

namespace vcrm {

class TWebStyleButton;

// "Params": the list of patterns of one rule condition (or the addresses of
// the forward action). The entries are stored joined by the pattern
// separator, so an entry holding the separator cannot be added; entries
// that differ only in case count as one.
class TfrmRulePatternEdit : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmRulePatternEdit(QWidget* parent = nullptr);

    // Lists the entries of a joined text (none for the unset value).
    void LoadPatterns(const QString& text);
    // The entries joined, or the unset value for an empty list.
    QString Result() const;
    QStringList Entries() const;

    QLineEdit* edtPattern() const { return m_edtPattern; }
    QListWidget* edtPatternCollection() const { return m_edtPatternCollection; }
    TWebStyleButton* btnAdd() const { return m_btnAdd; }
    TWebStyleButton* btnRemove() const { return m_btnRemove; }
    TWebStyleButton* btnOK() const { return m_btnOK; }
    TWebStyleButton* btnCancel() const { return m_btnCancel; }

    void btnAddClick();
    void btnRemoveClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateButtons();

    QLineEdit* m_edtPattern;               // child
    QListWidget* m_edtPatternCollection;   // child
    TWebStyleButton* m_btnAdd;             // child
    TWebStyleButton* m_btnRemove;          // child
    TWebStyleButton* m_btnOK;              // child
    TWebStyleButton* m_btnCancel;          // child
};

} // namespace vcrm
