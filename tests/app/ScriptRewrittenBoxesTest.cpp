// Every section's edit dialog, every detail page's and every dictionary's,
// opened with the mouse on a record its window lists, under a form script
// whose OnDataChange writes back into the field of the box being typed (the
// text with a letter added, the number or the date moved on, the tick
// turned over) and into the additional field being typed. Each box of every
// kind is typed into with keys: it keeps what the user typed while he is in
// it and after he has left it, and the record stores the user's value on OK.
#include "FillAsUser.h"
#include "ProgramWalk.h"
#include "StarterProgram.h"

#include "forms/TfrmEditTemplate.h"
#include "framework/addinfo/TfmAddInfoInner.h"
#include "framework/dictionaries/TdictTemplate.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/FieldType.h"
#include "platform/data/bindings/FieldBinding.h"
#include "platform/data/bindings/LineEditBinding.h"
#include "support/TypedDates.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSpinBox>
#include <QSqlQuery>

#include <iostream>
#include <map>
#include <set>

namespace vcrm::test {
namespace {

// What a box shows, as the user reads it.
QString shownBy(QWidget* box)
{
    if (auto* line = qobject_cast<QLineEdit*>(box)) {
        // a number as its value: once left the box shows it in its own form ("42.00")
        bool number = false;
        const double value = QLocale().toDouble(line->text(), &number);
        return !TakesAnyText(line) && number ? QString::number(value) : line->text();
    }
    if (auto* memo = qobject_cast<QPlainTextEdit*>(box))
        return memo->toPlainText();
    if (auto* list = qobject_cast<QComboBox*>(box))
        return list->currentText();
    if (auto* tick = qobject_cast<QCheckBox*>(box))
        return tick->isChecked() ? QStringLiteral("ticked") : QStringLiteral("unticked");
    if (auto* moment = qobject_cast<QDateTimeEdit*>(box))
        return moment->text();
    if (auto* number = qobject_cast<QSpinBox*>(box))
        return QString::number(number->value());
    if (auto* number = qobject_cast<QDoubleSpinBox*>(box))
        return QString::number(number->value());
    return {};
}

// The boxes of a dialog the walk types into: those bound to a field of its
// record and the additional fields' boxes, open to input. The line of a
// list or a number box is typed through its box; a text line of a date is
// written only when it is left, and a list of the additional fields has no
// value a script may move on.
bool typedByTheWalk(QWidget* box)
{
    if (!box->isEnabled())
        return false;
    if (auto* line = qobject_cast<QLineEdit*>(box); line && line->isReadOnly())
        return false;
    if (auto* memo = qobject_cast<QPlainTextEdit*>(box); memo && memo->isReadOnly())
        return false;
    if (auto* number = qobject_cast<QAbstractSpinBox*>(box); number && number->isReadOnly())
        return false;
    if (const FieldBinding* binding = FieldBinding::of(box)) {
        const Field* field = binding->field();
        return field && !(qobject_cast<QLineEdit*>(box) && isDateTimeType(field->dataType()));
    }
    return box->property("typeId").isValid() && enclosing<TfmAddInfoInner>(box) && !qobject_cast<QComboBox*>(box);
}

// The script's statement that moves the variable's value on, by its kind.
QString movedOn(const QString& variable, FieldType type)
{
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
        return QStringLiteral("%1 := %1 + 'Z';").arg(variable);
    case FieldType::Boolean:
        return QStringLiteral("%1 := not %1;").arg(variable);
    case FieldType::Date:
    case FieldType::DateTime:
    case FieldType::Time:
        return QStringLiteral("%1 := %1 + 1.5;").arg(variable);
    default:
        return QStringLiteral("%1 := %1 + 1;").arg(variable);
    }
}

// The kind of value an additional field's box holds.
FieldType addInfoKind(QWidget* box)
{
    if (qobject_cast<QLineEdit*>(box))
        return FieldType::String;
    if (qobject_cast<QDateTimeEdit*>(box))
        return FieldType::Date;
    if (qobject_cast<QDoubleSpinBox*>(box))
        return FieldType::Float;
    return FieldType::Integer;
}

// The form script of a dialog: OnDataChange moves on the value of the
// variable it is told of, once (the script's own write of an additional
// field runs it again).
QString rewritingScript(const std::map<QString, QString>& statements)
{
    QString script = QStringLiteral("var\n  Busy: Boolean;\n\nprocedure OnDataChange(FieldName: string);\nbegin\n"
                                    "  if not Busy then\n  begin\n    Busy := True;\n");
    for (const auto& [variable, statement] : statements)
        script += QStringLiteral("    if FieldName = '%1' then %2\n").arg(variable, statement);
    return script + QStringLiteral("    Busy := False;\n  end;\nend;\n");
}

// Types into a box as a user does: a text line or a memo gets its text
// replaced by a word (digits in a masked line or a line of a number), a
// number box 42, a date box a date and time ahead, a list its next choice
// with the Down key (Up at its end), a tick turned over with Space. What
// the box must show is returned; empty when the box took no focus.
QString typeInto(QWidget* box, int n)
{
    if (!enterBox(box, BoxEntry::Tab))
        return {};
    if (auto* line = qobject_cast<QLineEdit*>(box)) {
        const FieldBinding* binding = FieldBinding::of(box);
        const Field* field = binding ? binding->field() : nullptr;
        const bool text = TakesAnyText(line)
                          && (!field || field->dataType() == FieldType::String || field->dataType() == FieldType::Memo);
        const QString typed = !line->inputMask().isEmpty() ? QStringLiteral("4951234567")
                              : text                       ? QStringLiteral("Typed%1").arg(n)
                                                           : QStringLiteral("42");
        // what the same keys make of the same line without a script
        QLineEdit same;
        same.setInputMask(line->inputMask());
        same.setMaxLength(line->maxLength());
        same.setValidator(line->validator());
        same.setText(line->text());
        const auto keys = [&typed](QLineEdit* into) {
            QTest::keyClick(into, Qt::Key_A, Qt::ControlModifier);
            if (!into->inputMask().isEmpty())
                QTest::keyClick(into, Qt::Key_Home);
            QTest::keyClicks(into, typed);
        };
        keys(&same);
        keys(line);
        return same.text();
    }
    if (auto* memo = qobject_cast<QPlainTextEdit*>(box)) {
        QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(memo, QStringLiteral("Typed%1").arg(n));
        return QStringLiteral("Typed%1").arg(n);
    }
    if (auto* list = qobject_cast<QComboBox*>(box)) {
        if (list->isEditable()) {
            QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(list, QStringLiteral("Typed%1").arg(n));
            return QStringLiteral("Typed%1").arg(n);
        }
        if (list->count() < 2)
            return {};
        const bool atEnd = list->currentIndex() == list->count() - 1;
        const QString next = list->itemText(atEnd ? list->currentIndex() - 1 : list->currentIndex() + 1);
        QTest::keyClick(list, atEnd ? Qt::Key_Up : Qt::Key_Down);
        return next;
    }
    if (auto* tick = qobject_cast<QCheckBox*>(box)) {
        const bool was = tick->isChecked();
        QTest::keyClick(tick, Qt::Key_Space);
        return was ? QStringLiteral("unticked") : QStringLiteral("ticked");
    }
    if (auto* moment = qobject_cast<QDateTimeEdit*>(box)) {
        const QDateTime when(QDate::currentDate().addDays(40 + n), QTime(10, 20));
        const QString typed = QLocale().toString(when, moment->displayFormat());
        if (!enterBox(moment, BoxEntry::LeftEdge))
            return {};
        QTest::keyClicks(moment, typed);
        return typed;
    }
    if (auto* number = qobject_cast<QAbstractSpinBox*>(box)) {
        QTest::keyClick(number, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(number, QStringLiteral("42"));
        return shownBy(number) == QLatin1String("42") ? QStringLiteral("42") : shownBy(number);
    }
    return {};
}

class ScriptRewrittenBoxes : public WalkedProgram
{
protected:
    // Kinds of additional fields of each kind of value in every section of
    // records, the administrator allowed to write them.
    void addAdditionalFields()
    {
        for (int section = 1; section <= 5; ++section)
            for (int kind = 1; kind <= 4; ++kind)
                exec(QStringLiteral("insert into cm_AddInfoType (Code, Name, FieldDataType, DataType, IsDefault, XPos) "
                                    "values ('K%1S%2', 'Kind %1 of %2', %1, %2, 1, 1)")
                         .arg(kind)
                         .arg(section));
    }

    // The variables a form script writes for each dialog, by its name.
    std::map<QString, std::map<QString, QString>> m_statements;

    void learn(TfrmEditTemplate& dialog)
    {
        std::map<QString, QString>& statements = m_statements[dialog.GetScriptObjectName()];
        for (QWidget* box : dialog.pnlControls()->findChildren<QWidget*>()) {
            if (const FieldBinding* binding = FieldBinding::of(box); binding && binding->field())
                statements[QStringLiteral("f") + binding->fieldName()] =
                    movedOn(QStringLiteral("f") + binding->fieldName(), binding->field()->dataType());
            else if (auto* frame = enclosing<TfmAddInfoInner>(box); frame && typedByTheWalk(box))
                for (const TAddInfoScriptField& f : frame->ScriptFields())
                    if (!f.IsCaption && frame->GetFieldControl(f.Code.mid(1)) == box)
                        statements[f.Code] = movedOn(f.Code, addInfoKind(box));
        }
    }

    void storeScripts()
    {
        for (const auto& [code, statements] : m_statements) {
            QSqlQuery q(m_db.connection().database());
            q.prepare(QStringLiteral("delete from cm_EditFormScript where Code = :code"));
            q.bindValue(QStringLiteral(":code"), code);
            ASSERT_TRUE(q.exec());
            q.prepare(QStringLiteral("insert into cm_EditFormScript (Code, ScriptBody) values (:code, :body)"));
            q.bindValue(QStringLiteral(":code"), code);
            q.bindValue(QStringLiteral(":body"), rewritingScript(statements));
            ASSERT_TRUE(q.exec()) << code.toStdString();
        }
    }

    // Every box of the dialog typed into, then OK pressed and released with
    // the mouse; what differs from what the user typed goes into `faults`.
    void typeUnderScript(TfrmEditTemplate& dialog, const QString& where, QStringList& faults, int& typedBoxes,
                         QStringList& confirmed)
    {
        DataSet* data = dialog.MainDataSet();
        const StoredRow stored = storedRowOf(m_db.connection().database(), *data);
        struct Typed
        {
            QPointer<QWidget> box;
            QString name;
            QString shown;
            QString column; // a text field's column, checked in the stored row
        };
        std::vector<Typed> typed;
        const auto checkLeft = [&faults](const Typed& t) {
            if (t.box && shownBy(t.box) != t.shown)
                faults << QStringLiteral("%1 shows \"%2\" once left, \"%3\" typed").arg(t.name, shownBy(t.box), t.shown);
        };
        for (const QPointer<QWidget>& box : boxesOf(dialog.pnlControls())) {
            if (!box)
                continue;
            reveal(box);
            if (!box->isVisible() || !typedByTheWalk(box))
                continue;
            const QString name = where + u' ' + box->objectName() + u'(' + QLatin1String(box->metaObject()->className())
                                 + u')';
            // the box typed before is left for this one: it still shows what
            // was typed (a figure recomputed from a box typed later may differ)
            if (!typed.empty() && enterBox(box))
                checkLeft(typed.back());
            const QString wanted = typeInto(box, int(typed.size()));
            if (wanted.isEmpty())
                continue;
            if (shownBy(box) != wanted)
                faults << QStringLiteral("%1 shows \"%2\" while typed, \"%3\" typed").arg(name, shownBy(box), wanted);
            const FieldBinding* binding = FieldBinding::of(box);
            const Field* field = binding ? binding->field() : nullptr;
            const auto* line = qobject_cast<QLineEdit*>(box);
            const bool text = field
                              && (field->dataType() == FieldType::String || field->dataType() == FieldType::Memo)
                              && ((line && line->inputMask().isEmpty()) || qobject_cast<QPlainTextEdit*>(box));
            typed.push_back({box, name, wanted, text ? binding->fieldName() : QString()});
        }
        typedBoxes += int(typed.size());
        // OK pressed: the box typed last is left
        QTest::mousePress(dialog.btnOK(), Qt::LeftButton);
        if (!typed.empty())
            checkLeft(typed.back());
        QPointer<TfrmEditTemplate> alive(&dialog);
        QTest::mouseRelease(dialog.btnOK(), Qt::LeftButton);
        if (alive && dialog.isVisible()) {
            dismissWindow(&dialog);
            return; // refused (a typed date before another): nothing stored
        }
        confirmed << where;
        if (stored.tables.size() != 1)
            return;
        for (const Typed& t : typed) {
            if (t.column.isEmpty())
                continue;
            QSqlQuery q(m_db.connection().database());
            if (!q.exec(QStringLiteral("select %1 from %2 where id = %3").arg(t.column, stored.tables.first()).arg(stored.id))
                || !q.next())
                continue; // not a column of the row's table
            if (q.value(0).toString() != t.shown)
                faults << QStringLiteral("%1 stored \"%2\" in %3, \"%4\" typed")
                              .arg(where, q.value(0).toString(), t.column, t.shown);
        }
    }
};

TEST_P(ScriptRewrittenBoxes, ABoxBeingTypedKeepsTheUsersValueWhateverTheScriptWritesIntoItsField)
{
    addAdditionalFields();
    addEditedRecords();
    ModalDriver driver(logIn);
    driver.answerShownAgain = true; // the section's dialog is kept for the next record
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();

    // the dialogs' fields, for their scripts
    walkEditDialogs(driver, [&](TfrmEditTemplate& dialog, const QString&) { learn(dialog); });
    storeScripts();
    driver.messages.clear();

    QStringList faults;
    QStringList confirmed;
    int typedBoxes = 0;
    walkEditDialogs(driver, [&](TfrmEditTemplate& dialog, const QString& where) {
        typeUnderScript(dialog, where, faults, typedBoxes, confirmed);
    });

    std::cout << "confirmed: " << confirmed.join(u' ').toStdString() << "; boxes typed: " << typedBoxes << std::endl;
    for (const char* dialog : {"vcrm::TfrmCompanyEdit", "vcrm::TfrmContactEdit", "vcrm::TfrmTaskEdit",
                               "vcrm::TfrmSaleEdit", "vcrm::TfrmProductEdit", "vcrm::TfrmDocumentEdit"})
        EXPECT_EQ(confirmed.filter(QLatin1String(dialog)).size(), 1) << dialog;
    EXPECT_GT(typedBoxes, 100);
    const QStringList scriptErrors = driver.messages.filter(QStringLiteral("script"), Qt::CaseInsensitive);
    EXPECT_TRUE(scriptErrors.isEmpty()) << scriptErrors.join(u'\n').toStdString();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(OnANewDatabase, ScriptRewrittenBoxes, ::testing::Values(int(Dictionary::English)),
                         [](const ::testing::TestParamInfo<int>&) { return std::string("English"); });

} // namespace
} // namespace vcrm::test
