#pragma once

#include "platform/data/bindings/FieldBinding.h"

class QLineEdit;

namespace vcrm {

// A QLineEdit bound to a field: the text is the field's text, its length
// limited to the field's size; numbers are checked while typed, dates are
// written when editing ends. An empty text writes Null.
class LineEditBinding : public FieldBinding
{
    Q_OBJECT
public:
    LineEditBinding(QLineEdit* editor, DataSource* source, const QString& fieldName);

    // A number is shown with this many decimals (money: 2), as the lists
    // beside the box write it; -1, the default, shows the digits it has.
    void setDecimals(int decimals);

protected:
    void showValue(const Field* field) override;

private:
    QLineEdit* m_edit; // not owned: the parent
    int m_decimals = -1;
};

} // namespace vcrm
