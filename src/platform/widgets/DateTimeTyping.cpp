#include "platform/widgets/DateTimeTyping.h"

#include "platform/util/DateTimeUtil.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

namespace vcrm {

namespace {

class DateTimeTypingFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool keyPress(QDateTimeEdit* edit, const QKeyEvent* key);

    // the box whose last key was a digit: only right after a digit can the
    // box have moved on by itself
    QPointer<QDateTimeEdit> m_afterDigit;
};

// Whether the box just moved on to the next section by itself: the section
// it is in now is selected whole, as the box selects a section it enters.
bool movedOnBySelf(QDateTimeEdit* edit)
{
    const QLineEdit* line = edit->findChild<QLineEdit*>();
    if (!line || !line->hasSelectedText())
        return false;
    return line->selectedText() == edit->sectionText(edit->currentSection());
}

// A text the box itself would not read, such as a two-digit year, is read
// as typed in the box's format; the box then shows the value it holds.
void readShortForm(QDateTimeEdit* edit)
{
    const QString format = edit->displayFormat();
    const QString text = edit->text();
    if (text.trimmed().isEmpty() || QDateTime::fromString(text, format).isValid())
        return;
    QDateTime typed = parseTypedInFormat(text, format);
    if (!typed.isValid())
        return;
    if (!(edit->displayedSections() & QDateTimeEdit::TimeSections_Mask))
        typed.setTime(edit->time());
    if (typed < edit->minimumDateTime() || typed > edit->maximumDateTime())
        return;
    edit->setDateTime(typed);
}

bool DateTimeTypingFilter::keyPress(QDateTimeEdit* edit, const QKeyEvent* key)
{
    const QString text = key->text();
    const QChar c = text.isEmpty() ? QChar() : text.at(0);
    const bool afterDigit = m_afterDigit == edit;
    m_afterDigit = c.isDigit() ? edit : nullptr;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        readShortForm(edit);
        return false;
    }
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const bool separator = !c.isNull() && c.isPrint() && !c.isLetterOrNumber();
    if (!separator)
        return false;
    if (afterDigit && movedOnBySelf(edit))
        return true;
    // the box would undo a two-digit year when the separator moves on from it
    readShortForm(edit);
    return false;
}

bool DateTimeTypingFilter::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::FocusOut)
        return false;
    auto* edit = qobject_cast<QDateTimeEdit*>(watched);
    if (!edit || edit->isReadOnly() || !edit->isEnabled())
        return false;
    if (type == QEvent::FocusOut) {
        m_afterDigit = nullptr;
        readShortForm(edit);
        return false;
    }
    return keyPress(edit, static_cast<const QKeyEvent*>(event));
}

} // namespace

void installDateTimeTyping()
{
    static QPointer<DateTimeTypingFilter> filter;
    if (!filter && qApp) {
        filter = new DateTimeTypingFilter(qApp);
        qApp->installEventFilter(filter);
    }
}

} // namespace vcrm
