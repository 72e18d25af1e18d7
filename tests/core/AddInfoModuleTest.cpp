/*
 * Checks how system parameters, script bodies and dictionary values are read and written through
 * dmAddInfo. The fixture seeds parameters of several data types; OpenSysInfo reads them into a
 * snapshot, and the static GetSysInfo functions then look up values in that snapshot without going
 * back to the database. The editing tests work on the live client datasets instead and check the
 * outcome with direct SQL or a fresh snapshot. The current row of a dataset is shared state there,
 * so the order of locate, append and post matters.
 */
#include "RightsFixture.h"

#include "framework/TSystemParams.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/util/DateTimeUtil.h"

namespace vcrm::test {
namespace {

class AddInfoModule : public RightsFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, since the insert below needs the database it sets up.
        RightsFixture::SetUp();
        // FieldDataType decides which column holds the value: 1 text, 2 integer, 3 float, 4 date,
        // 5 a flag kept in IntValue. EmptyText has a 7 in IntValue to show that a text parameter
        // does not fall back to another filled column, and Odd has a type outside this set.
        exec("insert into cm_SysInfo (Group_id, Code, FieldDataType, StringValue, IntValue, FloatValue, DateValue) values "
             "(1, 'Greeting', 1, 'Hello', null, null, null), (1, 'Limit', 2, null, 42, null, null), "
             "(1, 'Rate', 3, null, null, 2.5, null), (1, 'Start', 4, null, null, null, '2026-03-01 00:00:00'), "
             "(1, 'FlagOn', 5, null, 1, null, null), (1, 'FlagTwo', 5, null, 2, null, null), "
             "(1, 'FlagUnset', 5, null, -1, null, null), (1, 'EmptyText', 1, null, 7, null, null), "
             "(1, 'EmptyDate', 4, null, null, null, null), (1, 'Odd', 9, 'x', 1, null, null)");
    }
};

TEST_F(AddInfoModule, SystemParametersAreTypedWithTheirDefaults)
{
    const TSysInfoSnapshot all = dmAddInfo->OpenSysInfo(QStringLiteral("%"));
    struct Case { const char* code; QVariant expected; };
    const Case cases[] = {
        {"Greeting", QStringLiteral("Hello")},
        {"Limit", 42},
        {"Rate", 2.5},
        {"Start", QDateTime(QDate(2026, 3, 1), QTime(0, 0))},
        {"FlagOn", 1},
        {"FlagTwo", 2},
        {"EmptyText", QString()},             // the type's empty value, not the default
        {"EmptyDate", daysToDateTime(0)},
        {"Odd", QStringLiteral("default")},   // an unknown type
        {"greeting", QStringLiteral("default")}, // codes match with their case
        {"Missing", QStringLiteral("default")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The default is a text for each case, so a numeric or date parameter that wrongly fell
        // back to it would show at once. A stored null is not a missing parameter: it gives the
        // empty value of its type.
        const QVariant value = TdmAddInfo::GetSysInfo(all, QString::fromLatin1(c.code), QStringLiteral("default"));
        EXPECT_EQ(value, c.expected) << value.toString().toStdString();
        // Comparing variants alone is not enough, because Qt treats an integer and a double of the
        // same value as equal.
        EXPECT_EQ(value.typeId(), c.expected.typeId());
    }
    // a flag is on only when stored as 1
    EXPECT_TRUE(TdmAddInfo::GetSysInfoFlag(all, QStringLiteral("FlagOn"), false));
    // The default of a flag counts when the code is missing, not when the stored value is
    // something other than 1. Both 2 and -1 therefore give false although the default is true.
    EXPECT_FALSE(TdmAddInfo::GetSysInfoFlag(all, QStringLiteral("FlagTwo"), true));
    EXPECT_FALSE(TdmAddInfo::GetSysInfoFlag(all, QStringLiteral("FlagUnset"), true));
    EXPECT_TRUE(TdmAddInfo::GetSysInfoFlag(all, QStringLiteral("Missing"), true));
    // An empty snapshot has no rows, so the lookup ends in the default instead of failing.
    EXPECT_EQ(TdmAddInfo::GetSysInfo(TSysInfoSnapshot(), QStringLiteral("Limit"), 5), QVariant(5));
}

TEST_F(AddInfoModule, AnOpenedSnapshotStaysAsItWasRead)
{
    const TSysInfoSnapshot all = dmAddInfo->OpenSysInfo(QStringLiteral("%"));
    const TSysInfoSnapshot one = dmAddInfo->OpenSysInfo(QStringLiteral("Limit"));
    EXPECT_EQ(one.Rows.size(), 1);
    exec("update cm_SysInfo set IntValue = 43 where Code = 'Limit'");
    // Another read after the update would disturb the first snapshot if the two shared a buffer.
    // The old 42 and the Greeting row must both still be there.
    dmAddInfo->OpenSysInfo(QStringLiteral("Rate"));
    EXPECT_EQ(TdmAddInfo::GetSysInfo(all, QStringLiteral("Limit"), 0), QVariant(42));
    EXPECT_EQ(TdmAddInfo::GetSysInfo(all, QStringLiteral("Greeting"), QString()), QVariant(QStringLiteral("Hello")));
}

TEST_F(AddInfoModule, SystemParameterListShowsEachValueAsText)
{
    ClientDataSet& list = *dmAddInfo->SysInfo().cd;
    list.open();
    QStringList values;
    for (const char* code : {"Greeting", "Limit", "Rate", "Start", "FlagOn"}) {
        ASSERT_TRUE(list.locate(QStringLiteral("Code"), QString::fromLatin1(code)));
        values << list.fieldByName(QStringLiteral("Value")).asString();
    }
    EXPECT_EQ(values, (QStringList{QStringLiteral("Hello"), QStringLiteral("42"), QStringLiteral("2.5"),
                                   QStringLiteral("01.03.2026"), QStringLiteral("1")}));
    // A parameter of unknown type is left out of the list, although GetSysInfo accepts its code
    // and returns the default.
    EXPECT_FALSE(list.locate(QStringLiteral("Code"), QStringLiteral("Odd")));

    // a new parameter joins the group chosen in the tree and is written by the writer
    ClientDataSet& groups = *dmAddInfo->SysInfoGroup().cd;
    groups.open();
    list.append();
    // The test never sets Group_id. It is filled in on append from the current row of the groups
    // dataset, which is why groups is opened first.
    EXPECT_EQ(list.fieldByName(QStringLiteral("Group_id")).asInteger(), 1);
    list.fieldByName(QStringLiteral("Code")).setAsString(QStringLiteral("Fresh"));
    list.fieldByName(QStringLiteral("FieldDataType")).setAsInteger(2);
    list.fieldByName(QStringLiteral("IntValue")).setAsInteger(3);
    list.post();
    // A fresh snapshot reads from the database, so this proves that post wrote the row and did not
    // just keep it in the client dataset.
    EXPECT_EQ(TdmAddInfo::GetSysInfo(dmAddInfo->OpenSysInfo(QStringLiteral("Fresh")), QStringLiteral("Fresh"), 0),
              QVariant(3));

    // a drop moves the parameter it names, whichever row is current
    exec("insert into cm_SysInfoGroup (id, Name, IsRoot, Parent_id) values (2, 'Mail', 0, 1)");
    const qint64 limit = scalar(QStringLiteral("select id from cm_SysInfo where Code = 'Limit'")).toLongLong();
    // The cursor is put on Greeting on purpose, so that a move which used the current row instead
    // of the id would shift the wrong parameter.
    ASSERT_TRUE(list.locate(QStringLiteral("Code"), QStringLiteral("Greeting")));
    dmAddInfo->MoveSysInfoToGroup(limit, 2);
    EXPECT_EQ(column(QStringLiteral("select Code from cm_SysInfo where Group_id = 2")), QStringList{QStringLiteral("Limit")});
    // An id that matches no parameter raises an Error rather than passing silently.
    EXPECT_THROW(dmAddInfo->MoveSysInfoToGroup(99999, 2), Error);
}

TEST_F(AddInfoModule, ScriptsParametersAndDictionaryValues)
{
    exec("insert into cm_EditFormScript (Code, ScriptBody) values ('frmContactEdit', 'begin end.')");
    EXPECT_EQ(dmAddInfo->GetScriptBody(QStringLiteral("frmContactEdit")), QStringLiteral("begin end."));
    // A form without a script gives an empty text, so callers need no separate check for
    // existence.
    EXPECT_EQ(dmAddInfo->GetScriptBody(QStringLiteral("frmMissing")), QString());

    // scripts read the session and the parameters through SystemParams
    CurrentUserName = QStringLiteral("User");
    CurrentUserCompanyID = 100;
    TSystemParams params;
    EXPECT_EQ(params.property("UserId").toInt(), 15);
    EXPECT_EQ(params.property("UserName").toString(), QStringLiteral("User"));
    EXPECT_EQ(params.property("UserCompanyID").toInt(), 100);
    EXPECT_FALSE(params.property("UserIsAdmin").toBool());
    EXPECT_EQ(params.ParamValue(QStringLiteral("Limit"), 0), QVariant(42));
    EXPECT_EQ(params.ParamValue(QStringLiteral("Nope"), QStringLiteral("d")), QVariant(QStringLiteral("d")));
    EXPECT_TRUE(params.ParamValueAsBoolean(QStringLiteral("FlagOn")));
    // The same rule as for flags elsewhere: a stored 2 is not on.
    EXPECT_FALSE(params.ParamValueAsBoolean(QStringLiteral("FlagTwo")));

    // the values of one dictionary; the same id again keeps an unsaved edit
    exec("insert into cm_CustomDictionary (id, Name) values (1, 'Sizes'), (2, 'Colours')");
    exec("insert into cm_CustomDictionaryValue (CustomDictionary_id, DictionaryValue) values "
         "(1, 'Large'), (1, 'Small'), (2, 'Red')");
    dmAddInfo->OpenDictionaryValues(1);
    ClientDataSet& values = *dmAddInfo->DictValue().cd;
    EXPECT_EQ(values.recordCount(), 2);
    values.append();
    values.fieldByName(QStringLiteral("DictionaryValue")).setAsString(QStringLiteral("Medium"));
    // Opening the dictionary already shown must leave the dataset alone. A real reopen would drop
    // the appended row, and the state would no longer be Insert.
    dmAddInfo->OpenDictionaryValues(1);
    EXPECT_EQ(values.state(), DataSet::State::Insert);
    values.post();
    // The new value got its dictionary id from the opened dictionary, as the test filled in just
    // the text.
    EXPECT_EQ(scalar(QStringLiteral("select CustomDictionary_id from cm_CustomDictionaryValue where DictionaryValue = 'Medium'")).toInt(), 1);
    // A different id does reload the same dataset, which values still refers to, and leaves the
    // one value of the second dictionary.
    dmAddInfo->OpenDictionaryValues(2);
    EXPECT_EQ(values.recordCount(), 1);
}

} // namespace
} // namespace vcrm::test
