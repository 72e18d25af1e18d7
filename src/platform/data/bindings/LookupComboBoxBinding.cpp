#include "platform/data/bindings/LookupComboBoxBinding.h"

#include "platform/data/DataErrorReporter.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/FieldValue.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QListView>
#include <QSignalBlocker>

namespace vcrm {

// The rows of a lookup dataset as a combo box's items: the list field shown,
// the key field as the item's data.
class LookupListModel : public QAbstractListModel
{
public:
    LookupListModel(QObject* parent, const QPointer<DataSet>& lookup, const QString& keyField, const QString& listField)
        : QAbstractListModel(parent)
        , m_lookup(lookup)
        , m_keyField(keyField)
        , m_listField(listField)
    {
    }

    // Takes the lookup's rows as they are now.
    void reload()
    {
        beginResetModel();
        m_rows = 0;
        m_key = m_list = -1;
        if (m_lookup && m_lookup->isActive()) {
            const Field& key = m_lookup->fieldByName(m_keyField); // throws for a missing field
            const Field& list = m_lookup->fieldByName(m_listField);
            m_key = key.index();
            m_list = list.index();
            m_keyType = key.dataType();
            m_listType = list.dataType();
            m_rows = m_lookup->recordCount();
        }
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() || !m_lookup || !m_lookup->isActive() ? 0 : m_rows;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return fieldvalue::displayText(m_listType, m_lookup->storedValue(index.row(), m_list));
        case Qt::UserRole:
            return fieldvalue::typed(m_keyType, m_lookup->storedValue(index.row(), m_key));
        default:
            return {};
        }
    }

    // The row whose key is Key (stored as Type), or -1.
    int rowOfKey(FieldType type, const QVariant& key) const
    {
        // an id: the list finds it, without reading every row of a long one
        if (type == m_keyType && type == FieldType::Integer && m_lookup && m_lookup->isActive()
            && m_rows == m_lookup->recordCount())
            return m_lookup->rowOf(m_keyField, fieldvalue::typed(type, key));
        for (int row = 0; row < rowCount(); ++row) {
            const QVariant& value = m_lookup->storedValue(row, m_key);
            if (type == m_keyType) { // alike: compared as stored
                if (fieldvalue::equal(type, key, value))
                    return row;
                continue;
            }
            const auto stored = fieldvalue::toStorage(type, fieldvalue::typed(m_keyType, value));
            if (stored && fieldvalue::equal(type, key, *stored))
                return row;
        }
        return -1;
    }

private:
    QPointer<DataSet> m_lookup;
    QString m_keyField;
    QString m_listField;
    int m_rows = 0;
    int m_key = -1;
    int m_list = -1;
    FieldType m_keyType = FieldType::String;
    FieldType m_listType = FieldType::String;
};

namespace {

// Items measured for the box's width: a long list is not measured through.
constexpr int kMeasuredItems = 50;

} // namespace

LookupComboBoxBinding::LookupComboBoxBinding(QComboBox* editor, DataSource* source, const QString& fieldName,
                                             DataSet* lookup, const QString& keyField, const QString& listField)
    : FieldBinding(editor, source, fieldName)
    , m_edit(editor)
    , m_lookup(lookup)
    , m_model(new LookupListModel(editor, m_lookup, keyField, listField))
    , m_keyField(keyField)
    , m_listField(listField)
{
    editor->setModel(m_model);
    // every row is one line of text: the popup lays out only the rows it shows
    if (auto* list = qobject_cast<QListView*>(editor->view()))
        list->setUniformItemSizes(true);
    if (editor->sizeAdjustPolicy() != QComboBox::AdjustToMinimumContentsLengthWithIcon) {
        editor->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        editor->setMinimumContentsLength(0);
    }
    connect(editor, &QComboBox::activated, this, [this](int index) {
        typingStarted();
        writeValue(m_edit->itemData(index));
    });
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
        m_model->reload();
        // as wide as the longest of the first items (the box's own measure reads them all)
        int chars = 0;
        for (int row = 0; row < qMin(m_model->rowCount(), kMeasuredItems); ++row)
            chars = qMax(chars, int(m_model->data(m_model->index(row, 0), Qt::DisplayRole).toString().size()));
        m_edit->setMinimumContentsLength(qMin(chars, 40));
    } catch (...) {
        reportCurrentDataError();
    }
    refresh();
}

void LookupComboBoxBinding::showValue(const Field* field)
{
    const QSignalBlocker blocker(m_edit);
    m_edit->setCurrentIndex(field && !field->isNull() ? m_model->rowOfKey(field->dataType(), field->storedValue()) : -1);
}

} // namespace vcrm

#include "moc_LookupComboBoxBinding.cpp"
