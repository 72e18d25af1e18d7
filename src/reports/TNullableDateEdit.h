#pragma once

#include <QDate>
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace vcrm {

// A date edit that may be empty: the date is typed in the user's short date
// format or picked from a calendar. Text that does not read as a date is
// kept as typed, and date() is then invalid.
class TNullableDateEdit : public QWidget
{
    Q_OBJECT
public:
    explicit TNullableDateEdit(QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    bool isEmpty() const;
    // The date the text reads as; invalid when empty or unreadable.
    QDate date() const;
    // Shows the date in the short format; an invalid date empties the edit.
    void setDate(const QDate& date);
    QLineEdit* lineEdit() const { return m_edit; }

Q_SIGNALS:
    // The text changed, by typing or by a pick.
    void changed();

private:
    void normalize();
    void pick();

    QLineEdit* m_edit;
    QToolButton* m_button;
};

} // namespace vcrm
