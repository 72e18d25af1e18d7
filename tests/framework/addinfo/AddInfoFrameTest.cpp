/*
 * Exercises the frame that lists a record's additional values, the dialog it opens and the store
 * that writes the rows, against a database filled in SetUp. Most tests make a frame for one
 * company, move its dataset to a row, call UpdateButtons and start an add, copy, edit or delete.
 * The dialog is driven from inside its modal run by the lambdas given to actOnModal. Results are
 * read back from the tables by separate queries, and EventLog shows which changes were announced.
 */
#include "framework/addinfo/AddInfoFieldStore.h"
#include "framework/addinfo/AddInfoWrites.h"
#include "framework/addinfo/TfmAddInfo.h"

#include "controls/TWebStyleButton.h"
#include "core/IEventsListener.h"
#include "core/SectionEventCode.h"
#include "core/TEventsDispatcher.h"
#include "framework/EditDialogFixture.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/db/Connection.h"
#include "platform/grid/DataGrid.h"
#include "platform/util/Error.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QTreeView>

#include <optional>

#include <gtest/gtest.h>

namespace vcrm {
namespace {

// Keeps the code and value of each event in order of arrival and drops the sender.
struct EventLog : IEventsListener
{
    void HandleEvent(int Code, const QVariant& Value, QObject*) override { events.append({Code, Value}); }
    QList<QPair<int, QVariant>> events;
};

// Company 100 with values of five types; user 15 (not an administrator)
// may write Size, Colour and Weight, only read Note and Day, and not see
// Secret; company 101 has a value of Size only.
class AddInfoFrameTest : public test::EditDialogFixture
{
protected:
    // Rows are inserted after the rows they refer to: dictionary, its values, types, rights, then
    // company values.
    void SetUp() override
    {
        EditDialogFixture::SetUp();
        exec("insert into cm_CustomDictionary (id, Name) values (701, 'Colours')");
        exec("insert into cm_CustomDictionaryValue (id, DictionaryValue, CustomDictionary_id) values "
             "(711, 'Red', 701), (712, 'Blue', 701)");
        // FieldDataType decides which column holds a value: in the rows below 1 goes with
        // StringValue, 2 with IntValue, 4 with DateValue and 5 with the dictionary. DataType is
        // the section; Budget has 3 while the frame asks for 1, so it must not be offered.
        exec("insert into cm_AddInfoType (id, Name, Code, DataType, FieldDataType, CustomDictionary_id, IsDefault) "
             "values (801, 'Size', 'Size', 1, 2, null, 1), (802, 'Note', 'Note', 1, 1, null, 1), "
             "(803, 'Colour', 'Colour', 1, 5, 701, 1), (804, 'Secret', 'Secret', 1, 1, null, 1), "
             "(805, 'Day', 'Day', 1, 4, null, 1), (806, 'Budget', 'Budget', 3, 2, null, 1), "
             "(807, 'Weight', 'Weight', 1, 3, null, 1)");
        // a group right for Colour (user 15 is in group 7), user rights for the rest
        exec("insert into cm_admAddInfoTypeRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) values "
             "(801, 15, null, 1, 1), (802, 15, null, 1, 0), (803, null, 7, 1, 1), (805, 15, null, 1, 0), "
             "(806, 15, null, 1, 1), (807, 15, null, 1, 1)");
        // The Colour row holds 712 in both IntValue and DictValue_id, as a dictionary value is
        // stored twice. Company 100 has no Weight, which leaves a writable type free for the tests
        // that need one.
        exec("insert into cm_CompanyInfo (id, Subj_id, InfoType_id, StringValue, IntValue, DateValue, DictValue_id, "
             "ShowInEdit) values (901, 100, 801, null, 42, null, null, 1), (902, 100, 802, 'hello', null, null, null, 0), "
             "(903, 100, 803, null, 712, null, 712, 1), (904, 100, 804, 'hidden', null, null, null, 1), "
             "(905, 100, 805, null, null, '2026-03-04 00:00:00', null, 1), "
             "(906, 101, 801, null, 7, null, null, 1)");
        // The ids above are given explicitly, so the identity counters have to move past them
        // before the frame inserts rows of its own; a generated id could otherwise collide.
        SchemaInstaller::moveIdentitiesPastRows(db());
    }

    std::unique_ptr<TfmAddInfo> frame(qint64 company = 100)
    {
        // Table, section and listener are set before the subject, whose setting loads the list.
        // The log belongs to the fixture and so outlives the frames the tests hold.
        auto f = std::make_unique<TfmAddInfo>();
        f->SetInfoTable(QStringLiteral("cm_CompanyInfo"), 1);
        f->Dispatcher().AddListener(&log);
        f->SetSubjectId(company);
        return f;
    }

    // "Name=Value" of every listed row, in list order.
    static QStringList listed(TfmAddInfo& f)
    {
        QStringList rows;
        ClientDataSet& d = *f.cdAddInfo();
        // Leaves the dataset at its end, so a test must locate a row again before it edits or
        // deletes.
        for (d.first(); !d.eof(); d.next())
            rows << d.fieldByName(QStringLiteral("Name")).asString() + u'='
                        + d.fieldByName(QStringLiteral("AValue")).asString();
        return rows;
    }

    EventLog log;
};

TEST_F(AddInfoFrameTest, TheListShowsTheRecordsReadableValuesAsText)
{
    auto f = frame();
    // Built with the default locale's short format, as the list's text is expected to be, so the
    // check does not depend on the machine's language.
    const QString day = QLocale().toString(QDate(2026, 3, 4), QLocale::ShortFormat);
    // Secret is missing since user 15 has no right to it, and Colour shows the dictionary text
    // Blue for the stored 712.
    EXPECT_EQ(listed(*f), (QStringList{QStringLiteral("Colour=Blue"), QStringLiteral("Day=") + day,
                                       QStringLiteral("Note=hello"), QStringLiteral("Size=42")}));
    login(5, true); // an administrator sees every value
    // A new frame is made after the login, so its list is read with the administrator's rights:
    // five rows, with Secret among them.
    auto all = frame();
    EXPECT_EQ(all->cdAddInfo()->recordCount(), 5);
    all->SetSubjectId(101);
    EXPECT_EQ(listed(*all), QStringList{QStringLiteral("Size=7")});
}

TEST_F(AddInfoFrameTest, ButtonsFollowTheTypesWriteRightAndTheRecordsEditability)
{
    struct Case
    {
        const char* type;
        bool editable;
        bool add, copy, edit, del, panel;
    };
    // Adding depends on the record alone, so it stays enabled on the read-only Note; copy and
    // delete also need the write right to the row's type. Edit goes by that right alone, so Size
    // can still be opened when the record is not editable.
    const Case cases[] = {
        {"Size", true, true, true, true, true, true},      // read and write
        {"Note", true, true, false, false, false, true},   // read only
        {"Colour", true, true, true, true, true, true},    // write through his group
        {"Size", false, false, false, true, false, false}, // record not editable: opens read-only
        {"Note", false, false, false, false, false, false},
    };
    auto f = frame();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + (c.editable ? " editable" : " not editable"));
        f->Editable = c.editable;
        ASSERT_TRUE(f->cdAddInfo()->locate(QStringLiteral("Name"), QString::fromLatin1(c.type)));
        // Called after both the flag and the current row have changed, since the button states are
        // worked out from the two together.
        f->UpdateButtons();
        EXPECT_EQ(f->btnNew()->isEnabled(), c.add);
        EXPECT_EQ(f->btnCopy()->isEnabled(), c.copy);
        EXPECT_EQ(f->btnEdit()->isEnabled(), c.edit);
        EXPECT_EQ(f->btnDelete()->isEnabled(), c.del);
        // isHidden tells whether the panel itself was hidden; isVisible would be false here
        // regardless, because the frame is not shown.
        EXPECT_EQ(!f->pnlButtons()->isHidden(), c.panel);
        // the menu's items follow their buttons
        EXPECT_EQ(f->findChild<QAction*>(QStringLiteral("miEdit"))->isEnabled(), c.edit);
        EXPECT_EQ(f->findChild<QAction*>(QStringLiteral("miDelete"))->isEnabled(), c.del);
    }
    const struct
    {
        const char* item;
        QKeySequence key;
    } keys[] = {{"miNew", QKeySequence(Qt::Key_Insert)}, {"miCopy", QKeySequence(Qt::ALT | Qt::Key_Insert)},
                {"miEdit", QKeySequence(Qt::Key_F2)},     {"miDelete", QKeySequence(Qt::Key_Delete)},
                {"miRefresh", QKeySequence(Qt::Key_F5)},  {"miSelectAll", QKeySequence(Qt::CTRL | Qt::Key_A)}};
    for (const auto& k : keys)
        EXPECT_EQ(f->findChild<QAction*>(QLatin1String(k.item))->shortcut(), k.key) << k.item;
}

TEST_F(AddInfoFrameTest, TheDialogOffersOnlyWritableTypesTheRecordHasNoValueOf)
{
    auto f = frame(101);
    // AddRecord and CopyRecord below open this same dialog, so it is fetched first and the lambdas
    // are prepared before each call.
    TfrmAddInfoEdit* dialog = f->CreateEditForm();
    QStringList offered;
    test::actOnModal(
        *dialog,
        [&] {
            for (int i = 1; i < dialog->edtInfoType()->count(); ++i)
                offered << dialog->edtInfoType()->itemText(i);
            // Selects by type id, which findData matches against the entry's data. Choosing Colour
            // has to swap the editor, so the dictionary box shows and the integer box hides.
            dialog->edtInfoType()->setCurrentIndex(dialog->edtInfoType()->findData(803));
            EXPECT_FALSE(dialog->edtDictionaryEdit()->isHidden());
            EXPECT_TRUE(dialog->edtInt()->isHidden());
            dialog->edtDictionaryEdit()->setCurrentIndex(dialog->edtDictionaryEdit()->findText(QStringLiteral("Red")));
            dialog->btnOK()->click();
        },
        [&] { dialog->reject(); });
    f->AddRecord();
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();
    // Budget is of another section, Note and Day only readable, Secret
    // unseen, Size has a value already
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Colour"), QStringLiteral("Weight")}));
    // a user-dictionary value is kept in DictValue_id and IntValue; shown in the edit form
    EXPECT_EQ(column(QStringLiteral("select DictValue_id || '/' || IntValue || '/' || ShowInEdit from cm_CompanyInfo "
                                    "where Subj_id = 101 and InfoType_id = 803")),
              QStringList{QStringLiteral("711/711/1")});
    ASSERT_EQ(log.events.size(), 1);
    EXPECT_EQ(log.events.front().first, seAddInfoChanged);
    QStringList rows = listed(*f);
    rows.sort();
    EXPECT_EQ(rows, (QStringList{QStringLiteral("Colour=Red"), QStringLiteral("Size=7")}));

    // a copy keeps the type, which the record has a value of: refused, the dialog stays
    ASSERT_TRUE(f->cdAddInfo()->locate(QStringLiteral("Name"), QStringLiteral("Size")));
    f->UpdateButtons();
    // Set inside the modal run, because the dialog is closed by the time CopyRecord returns.
    bool stayedOpen = false;
    test::actOnModal(
        *dialog,
        [&] {
            dialog->edtInt()->setValue(8);
            boxes.clear();
            dialog->btnOK()->click();
            stayedOpen = dialog->isVisible();
        },
        [&] { dialog->reject(); });
    f->CopyRecord();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(boxes.texts().size(), 1);
    EXPECT_EQ(count(QStringLiteral("cm_CompanyInfo"), QStringLiteral("Subj_id = 101")), 2);
}

TEST_F(AddInfoFrameTest, OkAsksTheWriteRightAgain)
{
    auto f = frame();
    TfrmAddInfoEdit* dialog = f->CreateEditForm();
    bool stayedOpen = false;
    test::actOnModal(
        *dialog,
        [&] {
            // Weight is writable and free on company 100, so the dialog offers it; the right is
            // lost after the choice is made.
            dialog->edtInfoType()->setCurrentIndex(dialog->edtInfoType()->findData(807));
            dialog->edtFloat()->setValue(5);
            // the administrator takes the right away while the dialog is open
            exec("update cm_admAddInfoTypeRight set CanWrite = 0 where Subj_id = 807");
            boxes.clear();
            dialog->btnOK()->click();
            stayedOpen = dialog->isVisible();
            EXPECT_EQ(boxes.texts().size(), 1);
        },
        [&] { dialog->reject(); });
    f->AddRecord();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(count(QStringLiteral("cm_CompanyInfo"), QStringLiteral("Subj_id = 100 and InfoType_id = 807")), 0);
    EXPECT_TRUE(log.events.isEmpty());
}

TEST_F(AddInfoFrameTest, AUserWithoutTheWriteRightIsRefusedInTheWritePath)
{
    auto f = frame();
    // Works on the dataset directly, past the disabled buttons and the dialog, so the refusal has
    // to come from the code that applies the change.
    ClientDataSet& d = *f->cdAddInfo();
    // the list's own rows: a read-only value cannot be changed or deleted
    ASSERT_TRUE(d.locate(QStringLiteral("Name"), QStringLiteral("Note")));
    d.edit();
    d.fieldByName(QStringLiteral("StringValue")).setAsString(QStringLiteral("changed"));
    EXPECT_ANY_THROW(d.post());
    d.cancel();
    EXPECT_ANY_THROW(d.deleteRecord());
    // nor be turned into a value of a type he may write
    d.edit();
    // User 15 may write Size (801), but the row is still stored as Note, and the right to its
    // stored type counts too. FieldDataType is changed along with the type so that the two agree.
    d.fieldByName(QStringLiteral("InfoType_id")).setAsInteger(801);
    d.fieldByName(QStringLiteral("FieldDataType")).setAsInteger(2);
    EXPECT_ANY_THROW(d.post());
    d.cancel();
    EXPECT_EQ(scalar(QStringLiteral("select StringValue || '/' || InfoType_id from cm_CompanyInfo where id = 902"))
                  .toString(),
              QStringLiteral("hello/802"));

    // the store refuses whoever calls it: a read-only, an unseen type, a row of another record
    AddInfoFieldStore store(db(), QStringLiteral("cm_CompanyInfo"), QString(), 1, AddInfoFieldStore::CurrentUserRights());
    std::optional<AddInfoField> note = store.typeField(802);
    ASSERT_TRUE(note);
    EXPECT_THROW(test::WriteOneValue(db(), store, *note, 100, QStringLiteral("x")), Error);
    // typeField hands out a type even when the user may not see it; the refusal comes with the
    // write.
    std::optional<AddInfoField> secret = store.typeField(804);
    ASSERT_TRUE(secret);
    secret->rights = 3; // a caller's claim is not taken
    secret->rowId = 904;
    EXPECT_THROW(test::WriteOneValue(db(), store, *secret, 100, QStringLiteral("x")), Error);
    std::optional<AddInfoField> size = store.typeField(801);
    size->rowId = 906; // company 101's row
    EXPECT_THROW(test::WriteOneValue(db(), store, *size, 100, 1), Error);
    EXPECT_THROW(store.remove(902, 100), Error);
    EXPECT_FALSE(store.typeField(806)); // another section's type
    EXPECT_EQ(count(QStringLiteral("cm_CompanyInfo")), 6);
    // his writable value is written over the value read, and removed
    size->rowId = 901;
    // The field is given the stored value, 42, as the one the caller has seen; the write then puts
    // 43 over it.
    size->value = scalar(QStringLiteral("select IntValue from cm_CompanyInfo where id = 901"));
    EXPECT_TRUE(test::WriteOneValue(db(), store, *size, 100, 43));
    EXPECT_EQ(scalar(QStringLiteral("select IntValue from cm_CompanyInfo where id = 901")).toInt(), 43);
    store.remove(901, 100);
    EXPECT_EQ(count(QStringLiteral("cm_CompanyInfo")), 5);
}

TEST_F(AddInfoFrameTest, DeletingAValueSendsTheChangeAndAnEditOfAnotherTypeClearsTheOldValue)
{
    auto f = frame();
    TfrmAddInfoEdit* dialog = f->CreateEditForm();
    ASSERT_TRUE(f->cdAddInfo()->locate(QStringLiteral("Name"), QStringLiteral("Colour")));
    f->UpdateButtons();
    test::actOnModal(
        *dialog,
        [&] {
            dialog->edtInfoType()->setCurrentIndex(dialog->edtInfoType()->findData(807));
            EXPECT_FALSE(dialog->edtFloat()->isHidden());
            dialog->edtFloat()->setValue(2.5);
            dialog->btnOK()->click();
        },
        [&] { dialog->reject(); });
    f->EditRecord();
    // coalesce turns the cleared columns into 0, since a null in the concatenation would make the
    // whole text null. 2.5 times 10 gives 25, which avoids comparing decimals as text: 807/25/0/0.
    EXPECT_EQ(column(QStringLiteral("select InfoType_id || '/' || cast(FloatValue * 10 as integer) || '/' || coalesce(IntValue, 0) || '/' || "
                                    "coalesce(DictValue_id, 0) from cm_CompanyInfo where id = 903")),
              QStringList{QStringLiteral("807/25/0/0")});
    ASSERT_EQ(log.events.size(), 1);
    EXPECT_EQ(log.events.back().second.toString(), QStringLiteral("Weight"));

    ASSERT_TRUE(f->cdAddInfo()->locate(QStringLiteral("id"), 903));
    f->UpdateButtons();
    // The answer has to be waiting before DeleteRecord asks its question.
    boxes.answerWith({mbYes});
    f->DeleteRecord();
    EXPECT_EQ(count(QStringLiteral("cm_CompanyInfo"), QStringLiteral("id = 903")), 0);
    EXPECT_EQ(log.events.size(), 2);
}

// A value row without the edit-form flag (Null: shown) as two instances
// edit it: the dialog shows the flag ticked and OK writes only what the user
// changed, over what he saw; a value changed meanwhile is asked about.
TEST_F(AddInfoFrameTest, TheDialogWritesOnlyWhatTheUserChangedOverWhatHeSaw)
{
    exec("insert into cm_CompanyInfo (id, Subj_id, InfoType_id, FloatValue, ShowInEdit) values (907, 100, 807, 1.5, null)");
    Connection other;
    other.open(m_db.connectionString());
    // Value times ten, a slash, then the flag with -1 for null: the new row reads 15/-1.
    const auto stored = [&] {
        return scalar(QStringLiteral("select cast(FloatValue * 10 as integer) || '/' || coalesce(ShowInEdit, -1) "
                                     "from cm_CompanyInfo where id = 907"))
            .toString();
    };
    struct Case
    {
        const char* name;
        bool untick;                  // a mouse click on the flag
        double typed;                 // 0: the value left as shown
        const char* otherValue;       // written meanwhile by the other instance, or null
        std::optional<TMsgDlgBtn> answer; // the question about the newer value
        bool stays;                   // the dialog stays open
        const char* after;
    };
    // The cases share one row, and each starts from the value the last one left. The second opens
    // at 1.5, the other instance writes 2.5 and OK stores just the flag, giving 25/0. The third
    // opens at 2.5 and cancels over 3.5, giving 35/-1. The fourth opens at 3.5 and puts 4.5 over
    // 5.5 on Yes, giving 45/-1.
    const Case cases[] = {
        {"nothing changed", false, 0, nullptr, std::nullopt, false, "15/-1"},
        {"only the flag, the value changed meanwhile", true, 0, "2.5", std::nullopt, false, "25/0"},
        {"the value changed by both, back to editing", false, 4.5, "3.5", mbCancel, true, "35/-1"},
        {"the value changed by both, his kept", false, 4.5, "5.5", mbYes, false, "45/-1"},
    };
    auto f = frame();
    TfrmAddInfoEdit* dialog = f->CreateEditForm();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous pass changed the row behind the frame, through the other connection and the
        // reset at its end, so the list is read again.
        f->Refresh();
        ASSERT_TRUE(f->cdAddInfo()->locate(QStringLiteral("id"), 907));
        f->UpdateButtons();
        const QTreeView* list = f->grdInfo()->view();
        const QModelIndex flag = list->currentIndex().siblingAtColumn(f->grdInfo()->columnOfField(QStringLiteral("ShowInEdit")));
        EXPECT_EQ(flag.data(Qt::CheckStateRole), QVariant(Qt::Checked)) << "the list shows the flag as the dialog does";
        bool ticked = false, stayed = false;
        boxes.clear();
        // Queued just where a question is expected; the count of boxes below reveals one that
        // comes unexpectedly.
        if (c.answer)
            boxes.answerWith({*c.answer});
        test::actOnModal(
            *dialog,
            [&] {
                ticked = dialog->chkShowInEdit()->isChecked();
                // Written while the dialog is open, so the value on screen is older than the
                // stored one.
                if (c.otherValue)
                    other.execute(QStringLiteral("update cm_CompanyInfo set FloatValue = %1 where id = 907")
                                      .arg(QString::fromLatin1(c.otherValue)));
                if (c.untick)
                    QTest::mouseClick(dialog->chkShowInEdit(), Qt::LeftButton, {},
                                      QPoint(4, dialog->chkShowInEdit()->height() / 2));
                if (c.typed != 0) {
                    QDoubleSpinBox* value = dialog->edtFloat();
                    QTest::mouseClick(value, Qt::LeftButton, {}, QPoint(6, value->height() / 2));
                    QTest::keyClick(value, Qt::Key_A, Qt::ControlModifier);
                    // Ctrl+A selected the old text, so typing replaces it; the number is written
                    // in the spin box's own locale to get the right decimal sign.
                    QTest::keyClicks(value, value->locale().toString(c.typed));
                }
                QTest::mouseClick(dialog->btnOK(), Qt::LeftButton);
                stayed = dialog->isVisible();
                if (stayed)
                    dialog->reject();
            },
            [&] { dialog->reject(); });
        f->EditRecord();
        EXPECT_TRUE(ticked) << "a row without the flag is shown in the edit form";
        EXPECT_EQ(stayed, c.stays);
        EXPECT_EQ(boxes.boxes().size(), c.answer ? 1 : 0) << boxes.texts().join(u'|').toStdString();
        EXPECT_EQ(stored(), QString::fromLatin1(c.after));
        // Puts the flag back to null for the next case; the value is left as it is.
        exec("update cm_CompanyInfo set ShowInEdit = null where id = 907");
    }
}

} // namespace
} // namespace vcrm
