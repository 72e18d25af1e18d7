#pragma once

// An edit dialog filled box by box as a user fills it, for the walks that
// confirm the dialogs they open.

#include "ProgramWalk.h"

#include "core/DataHelpers.h"
#include "forms/TfrmEditTemplate.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/bindings/LineEditBinding.h"
#include "support/TypedDates.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>

namespace vcrm::test {

// The boxes of a panel as they are now, each watched: a choice or a typing
// may build boxes anew, and those gone meanwhile are passed by.
inline QList<QPointer<QWidget>> boxesOf(QWidget* panel)
{
    QList<QPointer<QWidget>> boxes;
    for (QWidget* box : panel->findChildren<QWidget*>())
        boxes << box;
    return boxes;
}

// Fills the dialog's empty boxes as a user does: a list takes its first
// choice with the Down key, a date box a date typed (each a month after
// the one before, so that a period ends after it starts), a text a name
// with a number, a masked line (a phone number) digits, a number box 1
// and a line of no text field 12. A box bound to a field is empty when
// the field is.
inline void fillAsUser(TfrmEditTemplate& dialog)
{
    QApplication::setActiveWindow(&dialog);
    if (!QTest::qWaitForWindowActive(&dialog))
        return;
    const DataSet* data = dialog.MainDataSet();
    QDate date = QDate::currentDate();
    for (const QPointer<QWidget>& box : boxesOf(dialog.pnlControls())) {
        if (!box)
            continue;
        reveal(box);
        if (!box->isVisible() || !box->isEnabled())
            continue;
        const Field* field = data ? data->findField(GetDataFieldName(box)) : nullptr;
        const auto empty = [field](const QString& shown) {
            return field ? field->isNull() || field->asString().isEmpty() : shown.isEmpty();
        };
        if (auto* list = qobject_cast<QComboBox*>(box)) {
            if (!empty(list->currentText()))
                continue;
            list->setFocus(Qt::TabFocusReason);
            for (int i = 0; i < list->count() && empty(list->currentText()); ++i)
                QTest::keyClick(list, Qt::Key_Down);
            if (list->isEditable() && empty(list->currentText()) && list->lineEdit())
                QTest::keyClicks(list->lineEdit(), QStringLiteral("Walked ") + list->objectName());
        } else if (auto* moment = qobject_cast<QDateTimeEdit*>(box)) {
            if (!moment->isReadOnly() && field && field->isNull() && enterBox(moment, BoxEntry::LeftEdge)) {
                QTest::keyClicks(moment, QLocale().toString(date, moment->displayFormat()));
                QTest::keyClick(moment, Qt::Key_Tab);
                date = date.addMonths(1);
            }
        } else if (auto* number = qobject_cast<QAbstractSpinBox*>(box)) {
            if (!number->isReadOnly() && field && (field->isNull() || field->asFloat() == 0)
                && enterBox(number, BoxEntry::Tab)) {
                QTest::keyClick(number, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(number, QStringLiteral("1"));
                QTest::keyClick(number, Qt::Key_Tab);
            }
        } else if (auto* line = qobject_cast<QLineEdit*>(box)) {
            // the line of a list or a number box is filled through it;
            // a masked line (a phone number) is empty without digits
            const bool masked = !line->inputMask().isEmpty();
            if (line->isReadOnly() || enclosing<QComboBox>(line) || enclosing<QAbstractSpinBox>(line)
                || (masked ? line->text().contains(QRegularExpression(QStringLiteral("\\d"))) : !empty(line->text()))
                || !enterBox(line, BoxEntry::Tab))
                continue;
            QTest::keyClick(line, Qt::Key_Home);
            // a text line of a text field gets a name with a number in
            // it (a phone number is one); any other (a price) a number
            const bool text = field && (field->dataType() == FieldType::String || field->dataType() == FieldType::Memo)
                              && TakesAnyText(line);
            QTest::keyClicks(line, masked ? QStringLiteral("4951234567")
                                   : text ? QStringLiteral("Walked ") + line->objectName() + QStringLiteral(" 12")
                                          : QStringLiteral("12"));
            QTest::keyClick(line, Qt::Key_Tab);
        } else if (auto* memo = qobject_cast<QPlainTextEdit*>(box)) {
            if (!memo->isReadOnly() && empty(memo->toPlainText()) && enterBox(memo, BoxEntry::Tab))
                QTest::keyClicks(memo, QStringLiteral("Walked ") + memo->objectName());
        }
    }
}

} // namespace vcrm::test
