#pragma once

#include "platform/data/bindings/FieldBinding.h"

#include <QPointer>

class QComboBox;

namespace vcrm {

class DataSet;

class LookupListModel;

// A QComboBox that shows the list field of a lookup dataset and writes the
// chosen row's key field into the bound field (a company name shown, its id
// stored). The list follows the lookup dataset's rows: the box reads them
// where they are (a list of a million companies costs no copy), and measures
// its width on its first rows only. A value the list lacks (a row another
// user added after the list was read) has the list read again once. A box
// that refills before it drops down (RefillingComboBox) has the list read
// again as stored now each time, the user's choice kept.
class LookupComboBoxBinding : public FieldBinding
{
    Q_OBJECT
public:
    LookupComboBoxBinding(QComboBox* editor, DataSource* source, const QString& fieldName, DataSet* lookup,
                          const QString& keyField, const QString& listField);

    // Fills the items again from the lookup dataset.
    void reloadItems();
    // Reads the lookup dataset again as stored now, then fills the items.
    void rereadItems();
    // The list the items come from (not owned), or nullptr.
    DataSet* lookupDataSet() const { return m_lookup; }
    // The list's field whose value the bound field stores.
    const QString& keyField() const { return m_keyField; }

protected:
    void showValue(const Field* field) override;

private:
    QComboBox* m_edit;            // not owned: the parent
    QPointer<DataSet> m_lookup;   // not owned
    LookupListModel* m_model;     // owned by the box
    QString m_keyField;
    QString m_listField;
    bool m_listChanging = false; // the items are filled again as the list changed
};

} // namespace vcrm
