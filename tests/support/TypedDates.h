#pragma once

#include "platform/i18n/Dictionary.h"

#include <QApplication>
#include <QDate>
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

// Gives a box the focus as Tab would, in its window made active: a date box
// then has its first section selected, as a user finds it. True when it has
// the focus.
inline bool enterBox(QWidget* box)
{
    QApplication::setActiveWindow(box->window());
    if (!QTest::qWaitForWindowActive(box->window()))
        return false;
    box->setFocus(Qt::TabFocusReason);
    return box->hasFocus();
}

} // namespace vcrm::test
