#include "platform/data/bindings/LookupComboBoxBinding.h"

#include "platform/data/DataErrorReporter.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/FieldValue.h"
#include "platform/data/LookupReread.h"
#include "platform/widgets/RefillingComboBox.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QListView>
#include <QScopedValueRollback>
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
    // the rows other users added or deleted since the list was read are
    // offered as stored now whenever the box drops down
    if (auto* refilling = dynamic_cast<RefillingComboBox*>(editor))
        refilling->setRefill([this] { rereadItems(); });
    reloadItems();
}

void LookupComboBoxBinding::rereadItems()
{
    // the record's own dataset is not a list to read again under it
    const DataSource* source = dataSource();
    if (!m_lookup || (source && source->dataSet() == m_lookup))
        return;
    if (!rereadLookup(*m_lookup, m_keyField))
        return;
    // the items follow the rows read even while the list's notifications
    // are held back; the value is shown among them, not read again for
    const QScopedValueRollback<bool> changing(m_listChanging, true);
    reloadItems();
}

void LookupComboBoxBinding::reloadItems()
{
    // the list itself changed (read again, a row written): the value is shown
    // among the rows it has now, without reading it again for the value
    const bool listChanging = sender() && sender() == m_lookup;
    const QScopedValueRollback<bool> changing(m_listChanging, m_listChanging || listChanging);
    // the row the user is choosing stays his while the list is read again
    const QVariant chosen = isTyping() ? m_edit->currentData() : QVariant();
    try { // also a slot
        const QSignalBlocker blocker(m_edit);
        m_model->reload();
        // as wide as the longest of the first items (the box's own measure reads them all)
        int chars = 0;
        for (int row = 0; row < qMin(m_model->rowCount(), kMeasuredItems); ++row)
            chars = qMax(chars, int(m_model->data(m_model->index(row, 0), Qt::DisplayRole).toString().size()));
        m_edit->setMinimumContentsLength(qMin(chars, 40));
        if (chosen.isValid()) {
            m_edit->setCurrentIndex(m_edit->findData(chosen));
            return;
        }
    } catch (...) {
        reportCurrentDataError();
    }
    refresh();
}

void LookupComboBoxBinding::showValue(const Field* field)
{
    int row = -1;
    if (field && !field->isNull()) {
        row = m_model->rowOfKey(field->dataType(), field->storedValue());
        // a row another user added after the list was read: the list is read
        // again once (not the record's own dataset, whose fields a read makes anew)
        const DataSource* source = dataSource();
        if (row < 0 && m_lookup && !m_listChanging && (!source || source->dataSet() != m_lookup)) {
            const FieldType type = field->dataType();
            const QVariant stored = field->storedValue();
            if (rereadLookupFor(*m_lookup, m_keyField, field->value())) {
                // the items follow the rows read at once, but not while the
                // list's notifications are held back
                if (m_model->rowCount() != m_lookup->recordCount())
                    m_model->reload();
                row = m_model->rowOfKey(type, stored);
            }
        }
    }
    const QSignalBlocker blocker(m_edit);
    m_edit->setCurrentIndex(row);
}

} // namespace vcrm

#include "moc_LookupComboBoxBinding.cpp"
