#include "platform/data/bindings/SpinBoxBinding.h"

#include "platform/data/Field.h"

#include <QSpinBox>

namespace vcrm {

SpinBoxBinding::SpinBoxBinding(QSpinBox* editor, DataSource* source, const QString& fieldName)
    : FieldBinding(editor, source, fieldName)
    , m_edit(editor)
{
    connect(editor, &QSpinBox::valueChanged, this, [this](int value) { writeValue(qlonglong(value)); });
    refresh();
}

void SpinBoxBinding::showValue(const Field* field)
{
    if (!field || field->isNull()) {
        m_edit->clear();
        return;
    }
    m_edit->setValue(int(qBound(qint64(m_edit->minimum()), field->asInteger(), qint64(m_edit->maximum()))));
}

} // namespace vcrm

#include "moc_SpinBoxBinding.cpp"
