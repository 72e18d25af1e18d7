#pragma once

#include "customers/TfmLinkListPage.h"

namespace vcrm {

class DataSet;

// A link list filled from a dictionary (loyalty reasons, information
// sources): Add picks rows of the dictionary (several at once, a grouping
// row standing for its rows) and adds those not listed yet; there is no
// Edit or Copy. Delete asks the page's question.
class TfmDictionaryLinkPage : public TfmLinkListPage
{
    Q_OBJECT
public:
    TfmDictionaryLinkPage(QWidget* Parent, const QString& Name, const QString& LayoutKey, int DictionaryCode,
                          const QString& IdColumn, const QString& DeleteQuestion);

    void btnNewClick();
    void btnDeleteClick();
    // Adds the dictionary rows with these ids that are in Dictionary and not
    // listed yet; the number of rows added.
    int AddRows(const QVariantList& Ids, DataSet& Dictionary);
    void UpdateButtons() override;

protected:
    // Copies the display columns of the dictionary's current row.
    virtual void CopyDisplay(const DataSet& Dictionary) = 0;

private:
    int m_code;
    QString m_idColumn;
    QString m_question;
};

} // namespace vcrm
