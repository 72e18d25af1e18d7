#include "platform/data/bindings/LookupComboBoxBinding.h"

#include "platform/data/DataErrorReporter.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/FieldValue.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace vcrm {

LookupComboBoxBinding::LookupComboBoxBinding(QComboBox* editor, DataSource* source, const QString& fieldName,
                                             DataSet* lookup, const QString& keyField, const QString& listField)
    : FieldBinding(editor, source, fieldName)
    , m_edit(editor)
    , m_lookup(lookup)
    , m_keyField(keyField)
    , m_listField(listField)
{
    connect(editor, &QComboBox::activated, this, [this](int index) { writeValue(m_edit->itemData(index)); });
    if (lookup) {
        connect(lookup, &DataSet::rowsReset, this, &LookupComboBoxBinding::reloadItems);
        connect(lookup, &DataSet::rowRemoved, this, &LookupComboBoxBinding::reloadItems);
        connect(lookup, &DataSet::rowChanged, this, &LookupComboBoxBinding::reloadItems);
    }
    reloadItems();
}

void LookupComboBoxBinding::reloadItems()
{
    try { // also a slot
        const QSignalBlocker blocker(m_edit);
        m_edit->clear();
        if (m_lookup && m_lookup->isActive()) {
            const Field& key = m_lookup->fieldByName(m_keyField);
            const Field& list = m_lookup->fieldByName(m_listField);
            for (int row = 0; row < m_lookup->recordCount(); ++row) {
                m_edit->addItem(fieldvalue::displayText(list.dataType(), m_lookup->storedValue(row, list.index())),
                                fieldvalue::typed(key.dataType(), m_lookup->storedValue(row, key.index())));
            }
        }
    } catch (...) {
        reportCurrentDataError();
    }
    refresh();
}

void LookupComboBoxBinding::showValue(const Field* field)
{
    const QSignalBlocker blocker(m_edit);
    if (field && !field->isNull()) {
        for (int i = 0; i < m_edit->count(); ++i) {
            const auto key = fieldvalue::toStorage(field->dataType(), m_edit->itemData(i));
            if (key && fieldvalue::equal(field->dataType(), field->storedValue(), *key)) {
                m_edit->setCurrentIndex(i);
                return;
            }
        }
    }
    m_edit->setCurrentIndex(-1);
}

} // namespace vcrm

#include "moc_LookupComboBoxBinding.cpp"
