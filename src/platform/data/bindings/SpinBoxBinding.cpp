/*
 * Writes a changed number into the field as a 64-bit integer and shows the field's integer in the
 * box, widening the box's range where the stored value lies outside it.
 */
#include "platform/data/bindings/SpinBoxBinding.h"

#include "platform/data/Field.h"

#include <QSpinBox>

#include <limits>

namespace vcrm {

SpinBoxBinding::SpinBoxBinding(QSpinBox* editor, DataSource* source, const QString& fieldName)
    : FieldBinding(editor, source, fieldName)
    , m_edit(editor)
{
    connect(editor, &QSpinBox::valueChanged, this, [this](int value) {
        if (isShowing())
            return;
        typingStarted();
        writeValue(qlonglong(value));
    });
    connect(editor, &QSpinBox::editingFinished, this, [this] { typingEnded(); });
    refresh();
}

void SpinBoxBinding::showValue(const Field* field)
{
    if (!field || field->isNull()) {
        m_edit->clear();
        return;
    }
    // the stored value as it is, not the nearest one the box's range holds
    const qint64 stored = field->asInteger();
    // The box holds an int, so a stored 3000000000 is shown as 2147483647.
    const int value = int(qBound(qint64(std::numeric_limits<int>::min()), stored,
                                 qint64(std::numeric_limits<int>::max())));
    // With a range of 0 to 99, a stored 150 raises the maximum to 150; otherwise setValue would
    // show 99.
    if (value < m_edit->minimum())
        m_edit->setMinimum(value);
    if (value > m_edit->maximum())
        m_edit->setMaximum(value);
    m_edit->setValue(value);
}

} // namespace vcrm

#include "moc_SpinBoxBinding.cpp"
