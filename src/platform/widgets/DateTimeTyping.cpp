#include "platform/widgets/DateTimeTyping.h"

#include "platform/data/DataErrorReporter.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/DateTimeUtil.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QValidator>

namespace vcrm {

namespace {

const char kWholeDateText[] = "vcrmWholeDateText";

QLineEdit* lineOf(const QDateTimeEdit* box)
{
    return box->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
}

bool showsDate(const QDateTimeEdit* box)
{
    return box->displayedSections() & QDateTimeEdit::DateSections_Mask;
}

bool showsTime(const QDateTimeEdit* box)
{
    return box->displayedSections() & QDateTimeEdit::TimeSections_Mask;
}

// A date-time format split where its time begins: "dd.MM.yyyy HH:mm" gives
// "dd.MM.yyyy" and "HH:mm".
std::pair<QString, QString> splitAtTime(const QString& format)
{
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && QStringView(u"hHmsapAz").contains(c))
            return {format.left(i).trimmed(), format.mid(i)};
    }
    return {format, QString()};
}

// The time format without its seconds ("HH:mm:ss" -> "HH:mm"): a time is
// mostly typed to the minute.
QString withoutSeconds(const QString& timeFormat)
{
    QString shorter = timeFormat;
    shorter.remove(QRegularExpression(QStringLiteral("[^a-zA-Z']*s+")));
    return shorter;
}

// What the text typed into the box reads as, the parts the box does not show
// kept from its value; invalid when it cannot be read.
QDateTime readTyped(const QDateTimeEdit* box, const QString& text)
{
    const QString format = box->displayFormat();
    if (!showsTime(box)) {
        const QDate date = parseTypedDateTime(text, format, QString()).date();
        return date.isValid() ? QDateTime(date, box->time()) : QDateTime();
    }
    if (!showsDate(box)) {
        QDateTime time = parseTypedInFormat(text, format);
        if (!time.isValid())
            time = parseTypedInFormat(text, withoutSeconds(format));
        return time.isValid() ? QDateTime(box->date(), time.time()) : QDateTime();
    }
    const auto [dateFormat, timeFormat] = splitAtTime(format);
    QDateTime value = parseTypedDateTime(text, dateFormat, timeFormat);
    if (!value.isValid())
        value = parseTypedDateTime(text, dateFormat, withoutSeconds(timeFormat));
    return value;
}

// The words a text the box cannot read is refused with: the text and the
// present moment in the box's format and in its shortest form.
QString refusal(const QDateTimeEdit* box, const QString& typed)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QString format = box->displayFormat();
    const QLocale locale = box->locale();
    return TranslateText(QStringLiteral("msgTypedDateUnreadable"), typed, locale.toString(now, format),
                         locale.toString(now, shortestTypedFormat(format)));
}

// The key goes to the box's line as the box hands its keys on: straight to
// it, never back up to the box when the line leaves it.
void toLine(QDateTimeEdit* box, QKeyEvent* key)
{
    QObject* line = lineOf(box);
    line->event(key);
}

// The box shows the value it holds again.
void showHeld(QDateTimeEdit* box)
{
    box->setDateTime(box->dateTime());
}

class DateTimeTypingFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool keyPress(QDateTimeEdit* box, QKeyEvent* key);
    bool lineKeyPress(QLineEdit* line, const QKeyEvent* key);
    bool mousePress(QObject* watched);
    bool focusOut(const QFocusEvent* focus);
    void startTyping(QDateTimeEdit* box, bool replaceAll);
    // The box typed into is a box again: its validator and signals back.
    QDateTimeEdit* releaseBox();
    // The text typed is dropped, the box shows its value again.
    void dropTyping();
    // Reads the typed text into the box; false when it could not be read (the
    // box then shows its old value, refused in words when report is set).
    bool finishTyping(bool report);

    // the box being typed into: its line is plain text, its validator set
    // aside and its signals held until the text is read
    QPointer<QDateTimeEdit> m_typing;
    QPointer<QValidator> m_validator;
    // a date line just entered: the next character replaces its text
    QPointer<QLineEdit> m_freshLine;
    // a click that left a box whose text was refused is not carried out
    bool m_dropPress = false;
};

bool isTypedCharacter(const QKeyEvent* key)
{
    const QString text = key->text();
    if (text.isEmpty() || !text.at(0).isPrint())
        return false;
    return !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

void DateTimeTypingFilter::startTyping(QDateTimeEdit* box, bool replaceAll)
{
    if (m_typing && m_typing != box)
        finishTyping(true);
    QLineEdit* line = lineOf(box);
    m_typing = box;
    m_validator = const_cast<QValidator*>(line->validator());
    // the box would snap the cursor to its sections and read each key on its own
    line->blockSignals(true);
    line->setValidator(nullptr);
    if (replaceAll)
        line->selectAll();
}

QDateTimeEdit* DateTimeTypingFilter::releaseBox()
{
    QDateTimeEdit* box = m_typing;
    m_typing = nullptr;
    if (box) {
        QLineEdit* line = lineOf(box);
        line->setValidator(m_validator);
        line->blockSignals(false);
    }
    return box;
}

void DateTimeTypingFilter::dropTyping()
{
    if (QDateTimeEdit* box = releaseBox())
        showHeld(box);
}

bool DateTimeTypingFilter::finishTyping(bool report)
{
    const QString typed = m_typing ? lineOf(m_typing)->text().trimmed() : QString();
    QDateTimeEdit* box = releaseBox();
    if (!box)
        return true;
    if (typed.isEmpty()) {
        if (!box->specialValueText().isEmpty())
            box->setDateTime(box->minimumDateTime()); // how the box holds no date
        else
            showHeld(box);
        return true;
    }
    const QDateTime value = readTyped(box, typed);
    if (value.isValid() && value >= box->minimumDateTime() && value <= box->maximumDateTime()) {
        box->setDateTime(value); // shows it in the box's format, also when it held it already
        return true;
    }
    showHeld(box);
    if (report)
        reportDataError(refusal(box, typed));
    return false;
}

bool DateTimeTypingFilter::keyPress(QDateTimeEdit* box, QKeyEvent* key)
{
    if (m_typing == box) {
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // the box goes on from the value read; a refused text stops here
            return !finishTyping(true);
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            if (!finishTyping(true))
                return true;
            // from its last (first) section Tab (Shift+Tab) leaves the box
            box->setCurrentSectionIndex(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier)
                                            ? box->sectionCount() - 1
                                            : 0);
            return false;
        case Qt::Key_Escape:
            dropTyping();
            return false;
        default:
            toLine(box, key);
            return true;
        }
    }
    if (isTypedCharacter(key) || key->matches(QKeySequence::Paste)) {
        startTyping(box, true);
    } else if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete || key->matches(QKeySequence::Cut)) {
        startTyping(box, false);
    } else {
        return false;
    }
    toLine(box, key);
    return true;
}

bool DateTimeTypingFilter::lineKeyPress(QLineEdit* line, const QKeyEvent* key)
{
    if (m_freshLine != line)
        return false;
    if (isTypedCharacter(key) || key->matches(QKeySequence::Paste)) {
        line->selectAll(); // the key goes on and replaces it
        m_freshLine = nullptr;
    } else if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete || key->matches(QKeySequence::Cut)) {
        m_freshLine = nullptr;
    }
    return false;
}

bool DateTimeTypingFilter::mousePress(QObject* watched)
{
    if (m_dropPress) {
        m_dropPress = false;
        return true;
    }
    if (!m_typing || watched == lineOf(m_typing))
        return false; // placing the cursor in the text being typed
    // the box's own buttons, or anything else the click acts on, go on from
    // the value read
    return !finishTyping(true);
}

bool DateTimeTypingFilter::focusOut(const QFocusEvent* focus)
{
    // the focus comes back when the other window or the menu is done
    if (focus->reason() == Qt::ActiveWindowFocusReason || focus->reason() == Qt::PopupFocusReason)
        return true;
    if (!finishTyping(true) && focus->reason() == Qt::MouseFocusReason) {
        m_dropPress = true; // the click that moved the focus comes next
        QTimer::singleShot(0, this, [this] { m_dropPress = false; });
    }
    return false;
}

bool DateTimeTypingFilter::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (auto* box = qobject_cast<QDateTimeEdit*>(watched)) {
            if (box->isReadOnly() || !box->isEnabled())
                return false;
            return keyPress(box, static_cast<QKeyEvent*>(event));
        }
        if (auto* line = qobject_cast<QLineEdit*>(watched))
            return lineKeyPress(line, static_cast<const QKeyEvent*>(event));
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        return mousePress(watched);
    case QEvent::Wheel:
        return watched == m_typing && !finishTyping(true);
    case QEvent::Shortcut:
        return m_typing && !finishTyping(true);
    case QEvent::FocusIn:
        if (watched->property(kWholeDateText).toBool())
            m_freshLine = static_cast<QLineEdit*>(watched);
        return false;
    case QEvent::FocusOut:
        if (watched == m_freshLine)
            m_freshLine = nullptr;
        return watched == m_typing && focusOut(static_cast<const QFocusEvent*>(event));
    case QEvent::Hide:
        if (watched == m_typing)
            dropTyping();
        return false;
    default:
        return false;
    }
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

void typeDateTextWhole(QLineEdit* edit)
{
    edit->setProperty(kWholeDateText, true);
}

} // namespace vcrm
