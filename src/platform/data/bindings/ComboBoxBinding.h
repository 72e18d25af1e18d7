#pragma once

#include "platform/data/bindings/FieldBinding.h"

class QComboBox;

namespace vcrm {

// A QComboBox bound to a field: an item's data (Qt::UserRole) is written when
// it has one, otherwise its text; an editable combo box also writes typed text.
class ComboBoxBinding : public FieldBinding
{
    Q_OBJECT
public:
    ComboBoxBinding(QComboBox* editor, DataSource* source, const QString& fieldName);

protected:
    void showValue(const Field* field) override;

private:
    QComboBox* m_edit; // not owned: the parent
};

} // namespace vcrm
