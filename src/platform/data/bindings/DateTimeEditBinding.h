#pragma once

#include "platform/data/bindings/FieldBinding.h"

class QDateTimeEdit;

namespace vcrm {

// A QDateEdit, QTimeEdit or QDateTimeEdit bound to a date or time field (or
// a text column holding the stored date text). What the editor shows decides
// what is written: a date, a time or both. Null shows as a blank at the
// editor's minimum, and choosing the minimum writes Null.
class DateTimeEditBinding : public FieldBinding
{
    Q_OBJECT
public:
    DateTimeEditBinding(QDateTimeEdit* editor, DataSource* source, const QString& fieldName);

protected:
    void showValue(const Field* field) override;

private:
    QDateTimeEdit* m_edit; // not owned: the parent
};

} // namespace vcrm
