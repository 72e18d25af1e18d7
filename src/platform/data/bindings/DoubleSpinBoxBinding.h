#pragma once

#include "platform/data/bindings/FieldBinding.h"

class QDoubleSpinBox;

namespace vcrm {

// A QDoubleSpinBox bound to a float field; Null shows an empty box.
class DoubleSpinBoxBinding : public FieldBinding
{
    Q_OBJECT
public:
    DoubleSpinBoxBinding(QDoubleSpinBox* editor, DataSource* source, const QString& fieldName);

protected:
    void showValue(const Field* field) override;

private:
    QDoubleSpinBox* m_edit; // not owned: the parent
};

} // namespace vcrm
