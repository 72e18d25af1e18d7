// Every section's edit dialog, every detail page's and every dictionary's,
// opened with the mouse on a record its window lists: each text box with a
// limit, additional fields' too, is filled to one character short of its
// limit, then characters outside the basic plane (two UTF-16 units each) are
// typed at its end and at its start. The box keeps whole characters up to
// its column's length, counted as the column counts them, and the record
// stores on OK what the box showed.
#include "ProgramWalk.h"
#include "StarterProgram.h"

#include "forms/TfrmEditTemplate.h"
#include "framework/addinfo/TfmAddInfoInner.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/FieldType.h"
#include "platform/data/bindings/FieldBinding.h"
#include "platform/data/bindings/LineEditBinding.h"
#include "platform/util/TextLength.h"
#include "support/TypedDates.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QSqlQuery>
#include <QTest>

#include <gtest/gtest.h>

#include <iostream>

namespace vcrm::test {
namespace {

const QString kEmoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two units

bool holdsHalfACharacter(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (text.at(i).isSurrogate() || text.at(i) == QChar::ReplacementCharacter)
            return true;
    }
    return false;
}

// An emoji typed as a keyboard brings it: one key, both halves in its text.
void typeEmoji(QLineEdit* box)
{
    QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, kEmoji, Qt::NoModifier);
}

// A text box the user fills and whose limit is a column's (or an
// additional field's) length.
bool limitedTextBox(QLineEdit* line)
{
    if (!line->isVisible() || !line->isEnabled() || line->isReadOnly() || !line->inputMask().isEmpty()
        || !TakesAnyText(line) || enclosing<QComboBox>(line))
        return false;
    const int limit = BoxMaxCharacters(line);
    if (limit < 3 || limit > 4000)
        return false;
    if (const FieldBinding* binding = FieldBinding::of(line))
        return binding->field() && binding->field()->dataType() == FieldType::String;
    return enclosing<TfmAddInfoInner>(line) && line->property("typeId").isValid();
}

class WholeCharacterBoxes : public WalkedProgram
{
protected:
    void addTextFields()
    {
        for (int section = 1; section <= 5; ++section)
            exec(QStringLiteral("insert into cm_AddInfoType (Code, Name, FieldDataType, DataType, IsDefault, XPos) "
                                "values ('T%1', 'Text of %1', 1, %1, 1, 1)")
                     .arg(section));
    }

    // Each limited box filled and typed into at its edge, then OK pressed
    // with the mouse; what differs from what the box should hold goes into
    // `faults`.
    void typeToTheEdge(TfrmEditTemplate& dialog, const QString& where, QStringList& faults, int& typedBoxes,
                       int& storedBoxes, QStringList& confirmed)
    {
        const StoredRow stored = storedRowOf(m_db.connection().database(), *dialog.MainDataSet());
        struct Typed
        {
            QString name;
            QString shown;
            QString column;
        };
        std::vector<Typed> typed;
        for (QLineEdit* line : dialog.pnlControls()->findChildren<QLineEdit*>()) {
            reveal(line);
            if (!limitedTextBox(line) || !enterBox(line, BoxEntry::Tab))
                continue;
            const QString name = where + u' ' + line->objectName();
            const int limit = BoxMaxCharacters(line);
            // one character short of the limit, one unit short of twice
            // as many units for a box that counts them
            const QString filler = kEmoji + QString(limit - 3, u'w');
            QGuiApplication::clipboard()->setText(filler);
            QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
            QTest::keySequence(line, QKeySequence::Paste);
            QString wanted = filler;
            for (int i = 0; i < 3; ++i) {
                typeEmoji(line);
                wanted += kEmoji;
            }
            wanted = columnPrefix(wanted, limit);
            // full: a key at the start brings nothing in front of it
            QTest::keyClick(line, Qt::Key_Home);
            typeEmoji(line);
            QTest::keyClick(line, Qt::Key_End);
            if (line->text() != wanted || holdsHalfACharacter(line->text()))
                faults << QStringLiteral("%1 (limit %2) shows %3 characters ending \"%4\", \"%5\" typed")
                              .arg(name)
                              .arg(limit)
                              .arg(columnCharacters(line->text()))
                              .arg(line->text().right(4), wanted.right(4));
            const FieldBinding* binding = FieldBinding::of(line);
            typed.push_back({name, line->text(), binding ? binding->fieldName() : QString()});
        }
        typedBoxes += int(typed.size());
        QPointer<TfrmEditTemplate> alive(&dialog);
        QTest::mouseClick(dialog.btnOK(), Qt::LeftButton);
        if (alive && dialog.isVisible()) {
            dismissWindow(&dialog);
            return; // refused: nothing stored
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
            ++storedBoxes;
            if (q.value(0).toString() != t.shown)
                faults << QStringLiteral("%1 stored %2 characters ending \"%3\" in %4, shown %5 ending \"%6\"")
                              .arg(t.name)
                              .arg(columnCharacters(q.value(0).toString()))
                              .arg(q.value(0).toString().right(4), t.column)
                              .arg(columnCharacters(t.shown))
                              .arg(t.shown.right(4));
        }
    }
};

TEST_P(WholeCharacterBoxes, ABoxTypedToItsLimitKeepsAndStoresWholeCharactersOnly)
{
    addTextFields();
    addEditedRecords();
    ModalDriver driver(logIn);
    driver.answerShownAgain = true; // the section's dialog is kept for the next record
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();

    QStringList faults;
    QStringList confirmed;
    int typedBoxes = 0;
    int storedBoxes = 0;
    walkEditDialogs(driver, [&](TfrmEditTemplate& dialog, const QString& where) {
        typeToTheEdge(dialog, where, faults, typedBoxes, storedBoxes, confirmed);
    });

    std::cout << "confirmed: " << confirmed.join(u' ').toStdString() << "; boxes typed: " << typedBoxes
              << ", checked stored: " << storedBoxes << std::endl;
    for (const char* dialog : {"vcrm::TfrmCompanyEdit", "vcrm::TfrmContactEdit", "vcrm::TfrmTaskEdit",
                               "vcrm::TfrmSaleEdit", "vcrm::TfrmProductEdit", "vcrm::TfrmDocumentEdit"})
        EXPECT_EQ(confirmed.filter(QLatin1String(dialog)).size(), 1) << dialog;
    EXPECT_GT(typedBoxes, 30);
    EXPECT_GT(storedBoxes, 20);
    // nothing anywhere, additional fields included, holds half a character
    const QMap<QString, QStringList> rows = everyRow();
    for (auto table = rows.cbegin(); table != rows.cend(); ++table)
        for (const QString& row : table.value())
            if (holdsHalfACharacter(row))
                faults << table.key() + QStringLiteral(" holds half a character: ") + row.right(60);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(OnANewDatabase, WholeCharacterBoxes, ::testing::Values(int(Dictionary::English)),
                         [](const ::testing::TestParamInfo<int>&) { return std::string("English"); });

} // namespace
} // namespace vcrm::test
