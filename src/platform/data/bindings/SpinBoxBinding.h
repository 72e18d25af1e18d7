#pragma once

#include "platform/data/bindings/FieldBinding.h"

class QSpinBox;

namespace vcrm {

// A QSpinBox bound to an integer field; Null shows an empty box.
class SpinBoxBinding : public FieldBinding
{
    Q_OBJECT
public:
    SpinBoxBinding(QSpinBox* editor, DataSource* source, const QString& fieldName);

protected:
    void showValue(const Field* field) override;

private:
    QSpinBox* m_edit; // not owned: the parent
};

} // namespace vcrm
