#pragma once

#include "platform/i18n/Dictionary.h"

#include <QApplication>
#include <QDate>
#include <QFontMetrics>
#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QWidget>

namespace vcrm::test {

// Dates as a user types them into a date box in each language: the full
// form, digits alone and the short forms, with the date that must be stored
// and what the box must show once left. All lie ahead, where editors that
// refuse a past start take them.
struct TypedDateCase
{
    const char* name;
    int language;
    const char* typed;
    QDate stored;
    QString shown;
};

inline const TypedDateCase kTypedDateCases[] = {
    {"Russian full form", Dictionary::Russian, "10.05.2027", QDate(2027, 5, 10), QStringLiteral("10.05.2027")},
    {"Russian digits alone", Dictionary::Russian, "20052027", QDate(2027, 5, 20), QStringLiteral("20.05.2027")},
    {"Russian day and month without zeros", Dictionary::Russian, "4.5.2027", QDate(2027, 5, 4),
     QStringLiteral("04.05.2027")},
    {"Russian two-digit year", Dictionary::Russian, "3.2.27", QDate(2027, 2, 3), QStringLiteral("03.02.2027")},
    {"English full form", Dictionary::English, "10/05/2027", QDate(2027, 5, 10), QStringLiteral("10/05/2027")},
    {"English digits alone", Dictionary::English, "31012028", QDate(2028, 1, 31), QStringLiteral("31/01/2028")},
    {"English short form", Dictionary::English, "1/5/28", QDate(2028, 5, 1), QStringLiteral("01/05/2028")},
};

// How a user comes into a date box before typing: a click at its left edge,
// on a digit of its first number, on its second number (the month), on its
// last (the year), a double-click on the second number, or Tab.
enum class BoxEntry { LeftEdge, OnDigit, OnSecond, OnLast, DoubleClick, Tab };

struct BoxEntryCase
{
    const char* name;
    BoxEntry entry;
};

inline const BoxEntryCase kBoxEntries[] = {
    {"click at the left edge", BoxEntry::LeftEdge}, {"click on a digit", BoxEntry::OnDigit},
    {"click on the month", BoxEntry::OnSecond},     {"click on the year", BoxEntry::OnLast},
    {"double-click", BoxEntry::DoubleClick},         {"Tab", BoxEntry::Tab},
};

// The line of text a box shows: the box itself or its line edit.
inline QLineEdit* textLineOf(QWidget* box)
{
    if (auto* line = qobject_cast<QLineEdit*>(box))
        return line;
    return box->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
}

// Where in the line the user clicks for the entry: the middle of the
// character meant, in the line's coordinates.
inline QPoint entryPoint(QLineEdit* line, BoxEntry entry)
{
    const QString text = line->displayText();
    QList<int> numbers; // where each number of the text begins
    for (int i = 0; i < text.size(); ++i)
        if (text.at(i).isDigit() && (i == 0 || !text.at(i - 1).isDigit()))
            numbers << i;
    const int y = line->height() / 2;
    if (entry == BoxEntry::LeftEdge || numbers.isEmpty())
        return {entry == BoxEntry::LeftEdge ? 1 : line->width() / 3, y};
    int index = numbers.first() + 1;
    if (entry == BoxEntry::OnSecond || entry == BoxEntry::DoubleClick)
        index = numbers.value(1, numbers.first()) + 1;
    else if (entry == BoxEntry::OnLast)
        index = numbers.last() + 1;
    index = qMin(index, int(text.size()) - 1);
    const QFontMetrics metrics(line->font());
    const int x = line->contentsRect().left() + line->textMargins().left() + 2
                  + metrics.horizontalAdvance(text.left(index)) + metrics.horizontalAdvance(text.at(index)) / 2;
    return {x, y};
}

// Gives a box the focus as the user does for the entry (Tab by default), in
// its window made active. True when it has the focus.
inline bool enterBox(QWidget* box, BoxEntry entry = BoxEntry::Tab)
{
    QApplication::setActiveWindow(box->window());
    if (!QTest::qWaitForWindowActive(box->window()))
        return false;
    if (entry == BoxEntry::Tab) {
        box->setFocus(Qt::TabFocusReason);
        return box->hasFocus();
    }
    QLineEdit* line = textLineOf(box);
    const QPoint at = entryPoint(line, entry);
    if (entry == BoxEntry::DoubleClick)
        QTest::mouseDClick(line, Qt::LeftButton, {}, at);
    else
        QTest::mouseClick(line, Qt::LeftButton, {}, at);
    return QTest::qWaitFor([box] { return box->hasFocus(); }, 5000);
}

} // namespace vcrm::test
