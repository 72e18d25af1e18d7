#pragma once

#include "platform/data/bindings/FieldBinding.h"

class QDateTimeEdit;

namespace vcrm {

// A QDateEdit, QTimeEdit or QDateTimeEdit bound to a date or time field (or
// a text column holding the stored date text). What the editor shows decides
// what is written: a date, a time or both. Null shows as a blank at the
// editor's minimum, and choosing the minimum writes Null.
//
// A blank date box starts from today: the arrow keys step from today and the
// calendar opens at today's month. A date typed into it is read as a whole
// when it is left (DateTimeTyping); an emptied text is Null.
class DateTimeEditBinding : public FieldBinding
{
    Q_OBJECT
public:
    DateTimeEditBinding(QDateTimeEdit* editor, DataSource* source, const QString& fieldName);

protected:
    void showValue(const Field* field) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool showsNull() const;
    void startAtToday();

    QDateTimeEdit* m_edit; // not owned: the parent
    QWidget* m_calendarPopup = nullptr; // not owned: the editor's
};

} // namespace vcrm
