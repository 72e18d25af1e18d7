#include "platform/data/bindings/DoubleSpinBoxBinding.h"

#include "platform/data/Field.h"

#include <QDoubleSpinBox>

#include <cmath>

namespace vcrm {

namespace {

// The most decimals a box grows to for a stored value (a double's digits
// beyond them are noise).
constexpr int kMostDecimals = 10;

// The fewest decimals, at least `shown`, that show `value` as it is.
int decimalsFor(double value, int shown)
{
    int decimals = shown;
    while (decimals < kMostDecimals) {
        const double scale = std::pow(10.0, decimals);
        const double scaled = value * scale;
        if (std::abs(scaled - std::round(scaled)) <= 1e-6 * std::max(1.0, std::abs(scaled)))
            break;
        ++decimals;
    }
    return decimals;
}

} // namespace

DoubleSpinBoxBinding::DoubleSpinBoxBinding(QDoubleSpinBox* editor, DataSource* source, const QString& fieldName)
    : FieldBinding(editor, source, fieldName)
    , m_edit(editor)
{
    connect(editor, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        if (isShowing())
            return;
        typingStarted();
        writeValue(value);
    });
    connect(editor, &QDoubleSpinBox::editingFinished, this, [this] { typingEnded(); });
    refresh();
}

void DoubleSpinBoxBinding::showValue(const Field* field)
{
    if (!field || field->isNull()) {
        m_edit->clear();
        return;
    }
    // the stored value as it is: a box narrower than its field would show
    // another value, and the next change would be made from that one
    const double value = field->asFloat();
    const int decimals = decimalsFor(value, m_edit->decimals());
    if (decimals != m_edit->decimals())
        m_edit->setDecimals(decimals);
    if (value < m_edit->minimum())
        m_edit->setMinimum(value);
    if (value > m_edit->maximum())
        m_edit->setMaximum(value);
    m_edit->setValue(value);
}

} // namespace vcrm

#include "moc_DoubleSpinBoxBinding.cpp"
