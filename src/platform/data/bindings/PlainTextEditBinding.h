#pragma once

#include "platform/data/bindings/FieldBinding.h"

class QPlainTextEdit;

namespace vcrm {

// A QPlainTextEdit bound to a (memo) field; an empty text writes Null.
class PlainTextEditBinding : public FieldBinding
{
    Q_OBJECT
public:
    PlainTextEditBinding(QPlainTextEdit* editor, DataSource* source, const QString& fieldName);

protected:
    void showValue(const Field* field) override;

private:
    QPlainTextEdit* m_edit; // not owned: the parent
};

} // namespace vcrm
