#include "platform/data/bindings/DoubleSpinBoxBinding.h"

#include "platform/data/Field.h"

#include <QDoubleSpinBox>

namespace vcrm {

DoubleSpinBoxBinding::DoubleSpinBoxBinding(QDoubleSpinBox* editor, DataSource* source, const QString& fieldName)
    : FieldBinding(editor, source, fieldName)
    , m_edit(editor)
{
    connect(editor, &QDoubleSpinBox::valueChanged, this, [this](double value) { writeValue(value); });
    refresh();
}

void DoubleSpinBoxBinding::showValue(const Field* field)
{
    if (!field || field->isNull()) {
        m_edit->clear();
        return;
    }
    m_edit->setValue(field->asFloat());
}

} // namespace vcrm

#include "moc_DoubleSpinBoxBinding.cpp"
