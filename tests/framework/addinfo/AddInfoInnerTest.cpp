/*
 * Drives the additional-fields form and the store behind it against a real test database, and
 * judges each save by the rows that end up in cm_CompanyInfo. A test seeds field types with
 * addType, takes a bound form from frame(), and calls BuildFieldEditors before it touches a field,
 * since the editors come from the types and rows present at that moment. Values then go in through
 * SetFieldValue under the type's code with an "r" in front, and SaveValues writes them. Types
 * therefore have to be inserted, and rights set, before the editors are built.
 */
#include "framework/addinfo/AddInfoFieldStore.h"
#include "framework/addinfo/AddInfoWrites.h"
#include "framework/addinfo/TfmAddInfoInner.h"

#include "core/CoreDataFixture.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"
#include "platform/util/Refusal.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLocale>
#include <QTest>
#include <QLineEdit>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <map>

namespace vcrm {
namespace {

class AddInfoInnerTest : public test::CoreDataFixture
{
protected:
    // The base set-up must run first, as it provides the database. The new company's id is read
    // back as the highest one, which holds because nothing else inserts companies in between.
    void SetUp() override
    {
        CoreDataFixture::SetUp();
        exec("insert into cm_Company (Name) values ('Acme')");
        company = scalar(QStringLiteral("select max(id) from cm_Company")).toLongLong();
    }

    // Each type is made with DataType 1, the SectionCode that frame() uses, and with IsDefault 1,
    // so it is offered without a row in the link table. The name becomes "<code> field": code
    // Motto is shown as "Motto field", the caption the refusal test expects.
    int addType(const QString& code, int fieldDataType, int xPos = 1, int yPos = 1)
    {
        exec(QStringLiteral("insert into cm_AddInfoType (Name, Code, DataType, FieldDataType, XPos, YPos, IsDefault) "
                            "values ('%1 field', '%1', 1, %2, %3, %4, 1)")
                 .arg(code)
                 .arg(fieldDataType)
                 .arg(xPos)
                 .arg(yPos));
        return scalar(QStringLiteral("select max(id) from cm_AddInfoType")).toInt();
    }

    // A failed ASSERT leaves only this helper, not the calling test, so the SQL and the driver's
    // error are printed to explain the failures that follow.
    void exec(const QString& sql)
    {
        QSqlQuery q(db().database());
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << q.lastError().text().toStdString();
    }
    void exec(const char* sql) { exec(QString::fromLatin1(sql)); }

    // The section, the tables and the rights callback are set before Bind, and the record is
    // chosen after it. Building the editors is left to the caller, who may still want to look at
    // or change the data first. The callback reads the fixture's map, so the form must not outlive
    // the fixture.
    std::unique_ptr<TfmAddInfoInner> frame()
    {
        auto f = std::make_unique<TfmAddInfoInner>();
        f->SectionCode = 1;
        f->InfoTable = QStringLiteral("cm_CompanyInfo");
        f->SubjTypeLinkTable = QStringLiteral("cm_AddInfoCompanyType");
        f->Rights = [this](int typeId) { return rights.count(typeId) ? rights[typeId] : 3; };
        f->Bind();
        f->SetRecordId(company);
        return f;
    }

    // Counts the rows of this test's company only, whatever their type.
    int rows() { return count(QStringLiteral("cm_CompanyInfo"), QStringLiteral("Subj_id = %1").arg(company)); }

    qint64 company = 0;
    // Rights by type id, filled by a test before it builds the editors. 0 hides a field, 1 shows
    // it disabled, and a type that is missing here counts as 3, which can be written.
    std::map<int, int> rights;
};

TEST_F(AddInfoInnerTest, ASecondSaveUpdatesTheRowsTheFirstInserted)
{
    addType(QStringLiteral("Size"), 2);
    addType(QStringLiteral("Note"), 1);
    auto f = frame();
    f->BuildFieldEditors();
    ASSERT_EQ(f->FieldRows().size(), 2u);
    // The value is set under the script name "rSize", while GetFieldControl takes the bare code.
    f->SetFieldValue(QStringLiteral("rSize"), 42);
    f->SaveValues();
    EXPECT_EQ(rows(), 1) << "the note left empty gets no row";
    f->SetFieldValue(QStringLiteral("rSize"), 43);
    f->SaveValues(); // no rebuild in between
    EXPECT_EQ(rows(), 1);
    // The row count alone would also pass if the second save were lost, so the stored number is
    // checked as well.
    EXPECT_EQ(scalar(QStringLiteral("select IntValue from cm_CompanyInfo where Subj_id = %1 and IntValue is not null")
                         .arg(company))
                  .toInt(),
              43);
    // Building again replaces what the editors held, so 43 has to come back from the saved row.
    f->BuildFieldEditors();
    EXPECT_EQ(f->GetFieldValue(QStringLiteral("rSize")).toInt(), 43);
}

TEST_F(AddInfoInnerTest, ATypeWithAHiddenRowGetsNoSecondRow)
{
    const int hidden = addType(QStringLiteral("Hidden"), 1);
    addType(QStringLiteral("Shown"), 1);
    // ShowInEdit 0 keeps this row out of the form. A save that took the missing field for a
    // missing row would insert a second one for the same type.
    exec(QStringLiteral("insert into cm_CompanyInfo (Subj_id, InfoType_id, StringValue, ShowInEdit) values (%1, %2, 'x', 0)")
             .arg(company)
             .arg(hidden));
    auto f = frame();
    f->BuildFieldEditors();
    ASSERT_EQ(f->FieldRows().size(), 1u);
    EXPECT_EQ(f->FieldRows().front().code, QStringLiteral("Shown"));
    f->SetFieldValue(QStringLiteral("rShown"), QStringLiteral("y"));
    f->SaveValues();
    // One row seeded by hand plus one for Shown.
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(count(QStringLiteral("cm_CompanyInfo"), QStringLiteral("InfoType_id = %1").arg(hidden)), 1);
}

TEST_F(AddInfoInnerTest, ANumberFieldShowsTwoDecimalsAndKeepsFourAsTyped)
{
    addType(QStringLiteral("Paid"), 3);
    auto f = frame();
    f->BuildFieldEditors();
    auto* box = qobject_cast<QDoubleSpinBox*>(f->GetFieldControl(QStringLiteral("Paid")));
    ASSERT_NE(box, nullptr);
    // The Russian locale has a decimal comma, so the typed and the shown texts of the cases use
    // commas.
    box->setLocale(QLocale(QLocale::Russian));
    struct Case
    {
        const char* typed;
        double value;
        const char* shown;
    };
    // a payment reads as money; a finer figure keeps the decimals it has
    const Case cases[] = {{"", 0, "0,00"}, {"12,5", 12.5, "12,50"}, {"1,2345", 1.2345, "1,2345"}, {"7", 7, "7,00"}};
    // Each round empties the box by keyboard, types the text and leaves with Tab, which commits
    // it. "1,2345" has to survive with four decimals, while "7" is padded to "7,00". The first
    // case types nothing, so an emptied box must read as 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, QString::fromUtf8(c.typed));
        QTest::keyClick(box, Qt::Key_Tab);
        box->setValue(box->value()); // shown as a box shows a stored value
        EXPECT_DOUBLE_EQ(box->value(), c.value);
        EXPECT_EQ(box->text(), QString::fromUtf8(c.shown));
    }
    box->setValue(0);
    EXPECT_EQ(box->text(), QStringLiteral("0,00"));
}

TEST_F(AddInfoInnerTest, OnlyWritableFieldsAreWrittenByTheFormOrAScript)
{
    const int readOnly = addType(QStringLiteral("Budget"), 2);
    const int secret = addType(QStringLiteral("Margin"), 2);
    const int open = addType(QStringLiteral("Staff"), 2);
    // The map is filled before the editors are built, because the enabled and hidden states follow
    // from it. Staff gets no entry and so falls back to 3.
    rights[readOnly] = 1;
    rights[secret] = 0;
    auto f = frame();
    f->BuildFieldEditors();
    QWidget* budget = f->GetFieldControl(QStringLiteral("Budget"));
    ASSERT_NE(budget, nullptr);
    EXPECT_FALSE(budget->isEnabled());
    // The field without read right still has a control, only a hidden one, so its code stays known
    // to the form.
    EXPECT_TRUE(f->GetFieldControl(QStringLiteral("Margin"))->isHidden());
    EXPECT_THROW(f->SetFieldValue(QStringLiteral("rBudget"), 1000), Error);
    EXPECT_THROW(f->SetFieldValue(QStringLiteral("rMargin"), 1), Error);
    f->SetFieldValue(QStringLiteral("rStaff"), 12);
    f->SaveValues();
    // Budget and Margin were refused and leave no row behind, so Staff's is the only one.
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(count(QStringLiteral("cm_CompanyInfo"), QStringLiteral("InfoType_id = %1").arg(open)), 1);

    // the store refuses as well, whoever calls it
    AddInfoFieldStore store(db(), QStringLiteral("cm_CompanyInfo"), QStringLiteral("cm_AddInfoCompanyType"), 1,
                            [&](int id) { return rights.count(id) ? rights[id] : 3; });
    std::vector<AddInfoField> fields = store.load(company, 0);
    // The form is bypassed here: the loaded Budget field goes straight to the store, which asks
    // the same rights map and has to throw by itself.
    for (AddInfoField& field : fields) {
        if (field.typeId == readOnly) {
            EXPECT_THROW(test::WriteOneValue(db(), store, field, company, 5), Error);
        }
    }
    EXPECT_EQ(rows(), 1);
}

// A script's text for an additional field can be longer than its box lets
// one type: a text the column holds (characters beyond the basic plane
// counted one each) is stored whole, a longer one is refused before anything
// is written, named as the card shows the field, into a new row as into an
// existing one, on either engine alike.
TEST_F(AddInfoInnerTest, AScriptsTextLongerThanTheColumnIsRefusedByTheFieldsName)
{
    const int fresh = addType(QStringLiteral("Motto"), 1);
    const int kept = addType(QStringLiteral("Slogan"), 1, 1, 2);
    exec(QStringLiteral("insert into cm_CompanyInfo (Subj_id, InfoType_id, StringValue) values (%1, %2, 'old')")
             .arg(company)
             .arg(kept));
    const QString emoji = QStringLiteral("\U0001F680");
    // The text has exactly kAddInfoTextSize characters, the last ones rockets that take two QChars
    // each. Were the limit 250, this would be 240 letters and 10 rockets: 250 characters, but a
    // size() of 260.
    const QString edge = QString(240, u'Щ') + emoji.repeated(kAddInfoTextSize - 240);
    // Makes sure that size() really exceeds the limit; otherwise the test could not tell counting
    // characters from counting QChars.
    ASSERT_GT(edge.size(), kAddInfoTextSize);
    struct Case
    {
        const char* name;
        int type;
        const char* code;
        const char* caption;
        QString before;
    };
    const Case cases[] = {
        {"a new row", fresh, "rMotto", "Motto field", QString()},
        {"an existing row", kept, "rSlogan", "Slogan field", QStringLiteral("old")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString stored = QStringLiteral("select StringValue from cm_CompanyInfo where Subj_id = %1 and "
                                              "InfoType_id = %2")
                                   .arg(company)
                                   .arg(c.type);
        auto f = frame();
        f->BuildFieldEditors();
        // One letter more than fits, so the message must name kAddInfoTextSize + 1 as the length.
        f->SetFieldValue(QString::fromLatin1(c.code), QString(edge + u'ы'));
        try {
            f->SaveValues();
            ADD_FAILURE() << "saved";
        } catch (const Refusal& e) {
            EXPECT_EQ(e.message(),
                      TranslateText(QStringLiteral("msgFieldValueTooLongReason"), QString::fromLatin1(c.caption),
                                    kAddInfoTextSize + 1, kAddInfoTextSize)
                          + u' ' + TranslateText(QStringLiteral("msgShortenAndSaveAgain")));
        }
        // A null "before" marks the case without a row: there must still be none. In the other
        // case the old text must be unchanged.
        if (c.before.isNull())
            EXPECT_EQ(count(QStringLiteral("cm_CompanyInfo"), QStringLiteral("InfoType_id = %1").arg(c.type)), 0)
                << "nothing written";
        else
            EXPECT_EQ(scalar(stored).toString(), c.before) << "nothing written";

        // A new form is taken so that the refused text is not carried into the second attempt.
        f = frame();
        f->BuildFieldEditors();
        f->SetFieldValue(QString::fromLatin1(c.code), edge);
        f->SaveValues();
        EXPECT_EQ(scalar(stored).toString(), edge);
    }
}

TEST_F(AddInfoInnerTest, ScriptNamesStayUniqueAndAreNotLimitedInNumber)
{
    exec("insert into cm_CustomDictionary (Name) values ('Colours')");
    const int dictionary = scalar(QStringLiteral("select max(id) from cm_CustomDictionary")).toInt();
    exec(QStringLiteral("insert into cm_CustomDictionaryValue (DictionaryValue, CustomDictionary_id) values "
                        "('Red', %1), ('Blue', %1)")
             .arg(dictionary));
    addType(QStringLiteral("Dup"), 1);
    addType(QStringLiteral("Dup"), 1, 2, 1);
    // Sixty lookup types, each on a line of its own from YPos 10 on, all reading the same
    // dictionary.
    for (int i = 0; i < 60; ++i) {
        const int type = addType(QStringLiteral("L%1").arg(i), 5, 1, 10 + i);
        exec(QStringLiteral("update cm_AddInfoType set CustomDictionary_id = %1 where id = %2").arg(dictionary).arg(type));
    }
    auto f = frame();
    f->BuildFieldEditors();
    // A plain field brings one script name and a lookup two, its value and its Caption: 2 + 60 * 2
    // = 122.
    EXPECT_EQ(f->Fields().size(), 2u + 120u); // beyond the old limit of 100 names
    EXPECT_TRUE(f->HasFieldCode(QStringLiteral("rDup")));
    // The second type with the code Dup gets a number appended, so both fields stay reachable by
    // script.
    EXPECT_TRUE(f->HasFieldCode(QStringLiteral("rDup1")));
    EXPECT_TRUE(f->HasFieldCode(QStringLiteral("rL59Caption")));
    auto* lookup = qobject_cast<QComboBox*>(f->GetFieldControl(QStringLiteral("L0")));
    ASSERT_NE(lookup, nullptr);
    const qint64 blue = scalar(QStringLiteral("select id from cm_CustomDictionaryValue where DictionaryValue = 'Blue'"))
                            .toLongLong();
    // A lookup is set by the id of the dictionary value; its Caption name then gives the text. An
    // id that is not in the list is refused.
    f->SetFieldValue(QStringLiteral("rL0"), blue);
    EXPECT_EQ(f->GetFieldValue(QStringLiteral("rL0")).toLongLong(), blue);
    EXPECT_EQ(f->GetFieldValue(QStringLiteral("rL0Caption")).toString(), QStringLiteral("Blue"));
    EXPECT_THROW(f->SetFieldValue(QStringLiteral("rL0"), 999999), Error);
}

} // namespace
} // namespace vcrm
