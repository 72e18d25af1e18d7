#pragma once

#include "forms/TfrmEditTemplate.h"

class QDateTimeEdit;
class QPlainTextEdit;

namespace vcrm {

class TreeList;

// One product-group interest of a company or contact: the group chosen in
// the product-group tree, the period and a description. A start after the
// end is refused.
class TfrmInterestFrameEdit : public TfrmEditTemplate
{
    Q_OBJECT
public:
    explicit TfrmInterestFrameEdit(QWidget* Parent = nullptr);

    TreeList* tlProductGroup() const { return m_tree; }
    QDateTimeEdit* edtStartDate() const { return m_start; }
    QDateTimeEdit* edtCloseDate() const { return m_close; }

    // The product group, chosen in the tree.
    QString ChosenFieldCaption(const QString& FieldName) const override;

protected:
    void FormShow() override;
    void btnOKClick() override;

private:
    // Writes the tree's focused group into the edited row.
    void takeFocusedGroup();

    TreeList* m_tree;
    QDateTimeEdit* m_start;
    QDateTimeEdit* m_close;
    QPlainTextEdit* m_description;
    bool m_readingGroups = false;
};

} // namespace vcrm
