/*
 * Drives the mail rule dictionary, its modal rule editor and the dialogs below that as a user
 * would, then reads the database tables to see what was stored. The flow is nested: a test opens
 * the dictionary through inRules, opens the editor from one of its buttons through inEditor, and
 * fills conditions and actions with patterns, pick and pickGroup. Because a modal dialog holds up
 * its caller, the steps for a window are handed over before the click that opens it. Results are
 * compared as text built by ruleRow for the rule's own columns and by details for its pattern
 * rows. The account, folder and template made in SetUp are shared by these helpers and tests.
 */
#include "mail/MailFixture.h"

#include "framework/dictionaries/DictionaryFixture.h"

#include "controls/TWebStyleButton.h"
#include "core/SectionOpeners.h"
#include "mail/MailModule.h"
#include "mail/MailRuleParams.h"
#include "mail/MailRulesPass.h"
#include "mail/RuleParamList.h"
#include "mail/TdictEmailRules.h"
#include "mail/TdmEmail.h"
#include "mail/TfrmEmailRulesEdit.h"
#include "mail/TfrmRuleGroupEdit.h"
#include "mail/TfrmRuleOrderEdit.h"
#include "mail/TfrmRulePatternEdit.h"
#include "platform/data/DataSet.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/TreeList.h"
#include "platform/store/Registry.h"
#include "MailServers.h"

#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace vcrm {
namespace {

using test::MessageBoxRecorder;

// The blanks on both sides belong to the separator. Stored lists are compared with it character
// for character, so "a" and "b" have to give the word with one blank before and one after it.
const QString kOr = QString::fromUtf8(" или ");

// What the pattern editor makes of what is typed and added: the separator
// cannot be typed into an entry, and entries differing in case are one.
TEST(MailRulePatternEditor, EntriesAreJoinedByTheSeparatorWhichNoEntryMayHold)
{
    struct Case
    {
        const char* name;
        QString loaded;
        QStringList typed;
        QString result;
    };
    // In the duplicates case the first spelling wins: "ABC" is dropped after "abc", and the
    // Cyrillic pair shows that the comparison folds more than ASCII letters. The last case belongs
    // with the blanks: an entry of blanks alone is refused, yet " padded " keeps its outer blanks,
    // so refusing an entry and trimming it are different things.
    const Case cases[] = {
        {"two entries", RuleUnsetValue(), {"a", "b"}, "a" + kOr + "b"},
        {"case duplicates are one", RuleUnsetValue(), {"abc", "ABC", QString::fromUtf8("Счёт"), QString::fromUtf8("СЧЁТ")},
         "abc" + kOr + QString::fromUtf8("Счёт")},
        {"the separator is refused", RuleUnsetValue(), {"x" + kOr + "y", "z"}, "z"},
        {"blanks are refused", RuleUnsetValue(), {"   "}, RuleUnsetValue()},
        {"nothing added", RuleUnsetValue(), {}, RuleUnsetValue()},
        {"added to a stored list", "a" + kOr + "b", {"B", "c"}, "a" + kOr + "b" + kOr + "c"},
        {"typed as is", RuleUnsetValue(), {" padded "}, " padded "},
    };
    // One editor serves all the cases, so LoadPatterns has to drop what the case before left.
    // "blanks are refused" follows a case that ends with "z" and still expects the unset value.
    TfrmRulePatternEdit editor;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor.LoadPatterns(c.loaded);
        for (const QString& entry : c.typed) {
            editor.edtPattern()->insert(entry); // typed (key clicks know no Cyrillic letters)
            // click() does nothing on a disabled button, so an entry that keeps the button
            // disabled simply never reaches the list, and the refusal shows in the result.
            editor.btnAdd()->click();
            // A refused entry would otherwise stay in the line and be glued to the next one, so
            // that "z" would be inserted after the text holding the separator and be refused with
            // it.
            editor.edtPattern()->clear();
        }
        EXPECT_EQ(editor.Result(), c.result);
    }
    editor.LoadPatterns("a" + kOr + "b");
    EXPECT_EQ(editor.Entries(), (QStringList{"a", "b"}));
    // With the first of "a" and "b" selected, removing it must leave "b" without a leading
    // separator.
    editor.edtPatternCollection()->setCurrentRow(0);
    editor.btnRemove()->click();
    EXPECT_EQ(editor.Result(), QStringLiteral("b"));
    // The line is empty here, since the loop cleared it after its last entry, and an empty line
    // gives nothing to add. Below, the separator at the very end of the text is enough to keep the
    // button off, though nothing follows it.
    EXPECT_FALSE(editor.btnAdd()->isEnabled());
    editor.edtPattern()->insert("q" + kOr);
    EXPECT_FALSE(editor.btnAdd()->isEnabled());
}

// Dictionary 56 as the program opens it, with the rule editor on user 15's
// rules, and what the editor stores.
class MailRulesEditor : public test::MailFixture
{
protected:
    // The base fixture comes first because the rows below are inserted into the database it
    // prepares. The template belongs to user 5 but is not private; the tests choose it from user
    // 15's list, which holds only if shared templates of others are offered there.
    void SetUp() override
    {
        MailFixture::SetUp();
        RegisterMailModule();
        account = addAccount(15, QStringLiteral("me@example.org"), 1);
        folder = addGroup(QStringLiteral("Invoices"), MailGroupUser, 0, 15);
        templ = insert(QStringLiteral("insert into cm_MailMessageTemplate (Name, Content, IsPrivate, Owner_id) "
                                      "values ('Thanks', ?, 0, 5)"),
                       {QByteArray("<html><body>Thanks</body></html>")});
    }
    void TearDown() override
    {
        // The windows are released while everything the base fixture set up still stands; the
        // other order would leave them alive past it.
        ReleaseDictionaryWindows();
        MailFixture::TearDown();
    }

    // Runs the steps inside a freshly opened dictionary and returns once it is closed, so checks
    // after the call look at what was stored and not at what a window still shows. The handler is
    // registered before ShowDictionary, which does not come back until the window is done. A
    // failed ASSERT leaves just the lambda it stands in, so the flag is what reports that the
    // window or the editor was not the expected one.
    void inRules(const std::function<void(TdictEmailRules&, TfrmEmailRulesEdit&)>& steps)
    {
        bool ran = false;
        test::onDictionary([&](TdictTemplate& window) {
            auto* rules = qobject_cast<TdictEmailRules*>(&window);
            auto* editor = qobject_cast<TfrmEmailRulesEdit*>(window.EditForm.data());
            ASSERT_TRUE(rules && editor);
            steps(*rules, *editor);
            ran = true;
        });
        ShowDictionary(56, nullptr, QString(), QString(), false, false, true, 0);
        EXPECT_TRUE(ran);
    }
    // Opens the editor with a button of the dictionary and acts in it; true
    // when the steps' OK closed it.
    static bool inEditor(TdictEmailRules& window, TWebStyleButton* button, TfrmEmailRulesEdit& e,
                         std::function<void()> steps)
    {
        // The result starts as true and turns false only in the fallback, which cancels an editor
        // that the steps left open. A refused OK therefore shows as false, and the test does not
        // hang on the open dialog.
        bool closed = true;
        test::actOnModal(e, std::move(steps), [&] {
            closed = false;
            e.btnCancel()->click();
        });
        // A locate from code moves the current row without a user's action, so the buttons are
        // brought up to date first; a click() on a button still disabled would be ignored.
        window.UpdateButtons();
        button->click();
        return closed;
    }
    // Replaces the whole list of one condition or action instead of adding to it: the old entries
    // are removed, the new ones added, and the dialog confirmed. An empty list of entries thus
    // empties the condition. The click on the parameter stands last because it opens the dialog
    // the steps are waiting for.
    static void patterns(TfrmEmailRulesEdit& e, RuleParamList* list, int code, const QStringList& entries)
    {
        TfrmRulePatternEdit& p = *e.PatternEditor();
        test::actOnModal(
            p,
            [&] {
                // The count is taken once and the first row is removed each time, since the rows
                // move up after a removal: three entries mean three removals of row 0.
                for (int i = p.edtPatternCollection()->count(); i > 0; --i) {
                    p.edtPatternCollection()->setCurrentRow(0);
                    p.btnRemove()->click();
                }
                for (const QString& entry : entries) {
                    p.edtPattern()->insert(entry);
                    p.btnAdd()->click();
                }
                p.btnOK()->click();
            },
            [&p] { p.reject(); });
        list->clickParam(code);
    }
    // The account and the template are chosen in a dictionary window of their own, so the handler
    // is the same kind inRules uses, now for a window opened on top of the editor. If the id is
    // not offered, the ASSERT leaves the handler before OK and the test fails there.
    static void pick(RuleParamList* list, int code, qint64 id)
    {
        test::onDictionary([id](TdictTemplate& w) {
            ASSERT_TRUE(w.MainDataSet()->locate(QStringLiteral("id"), id));
            w.btnOK()->click();
        });
        list->clickParam(code);
    }
    // Needs no list or code as its parameter, because a group is chosen for one action only,
    // moving to a group, and that stands in the list of actions.
    static void pickGroup(TfrmEmailRulesEdit& e, qint64 group)
    {
        TfrmRuleGroupEdit& g = *e.GroupPicker();
        test::actOnModal(
            g,
            [&] {
                ASSERT_TRUE(g.tlGroups()->dataSet()->locate(QStringLiteral("id"), group));
                g.btnOK()->click();
            },
            [&g] { g.reject(); });
        e.edtActions()->clickParam(RuleItem::MoveToGroup);
    }
    // The detail rows of a rule as "exectype=pattern", by exectype.
    QStringList details(qint64 rule)
    {
        // The entries of one condition share a row, joined by the separator, so two recipients
        // give one string that starts with "1=". A condition left unset has no row at all. The
        // fixed order lets the tests compare whole lists.
        QStringList out;
        QSqlQuery q(db().database());
        q.exec(QStringLiteral("select exectype, pattern from cm_MailRuleDetails where rule_id = %1 "
                              "order by exectype, id")
                   .arg(rule));
        while (q.next())
            out << q.value(0).toString() + u'=' + q.value(1).toString();
        return out;
    }
    // The stored columns of a rule, "column=value" with Null shown as "-".
    QString ruleRow(qint64 rule)
    {
        QSqlQuery q(db().database());
        q.exec(QStringLiteral("select isentire, isaction, isfinal, enabled, folder_id, template_id, account_id, "
                              "owner_id from cm_MailRule where id = %1")
                   .arg(rule));
        // A missing rule gives "none", which cannot be mistaken for a rule whose columns are all
        // Null. A stored one reads like "1 1 0 1 12 - - 15": all messages, make an action, not
        // final, enabled, folder 12, no template, no account, owner 15.
        if (!q.next())
            return QStringLiteral("none");
        QStringList cols;
        // The bound has to match the number of columns in the select above, and their order is the
        // order of the expected strings in the tests.
        for (int i = 0; i < 8; ++i)
            cols << (q.value(i).isNull() ? QStringLiteral("-") : q.value(i).toString());
        return cols.join(u' ');
    }
    // Finds a rule by the name typed in the editor, as its id is not known before the save. The
    // name goes between the quotes as it stands, so it must hold no apostrophe, and it should be
    // used once per test.
    qint64 ruleNamed(const char* name)
    {
        return scalar(QStringLiteral("select id from cm_MailRule where name = '%1'").arg(QLatin1String(name)))
            .toLongLong();
    }
    // Writes a rule past the editor: for all messages, with an action but no group, template or
    // forward list, switched on and not final. A test that needs conditions must also set isentire
    // to 0, and one that confirms such a rule in the editor must give it an action.
    qint64 addRule(const char* name, const QVariant& order, int owner = 15)
    {
        return insert(QStringLiteral("insert into cm_MailRule (name, owner_id, isentire, isaction, isfinal, enabled, "
                                     "execorder) values (?, ?, 1, 1, 0, 1, ?)"),
                      {QLatin1String(name), owner, order});
    }

    // Filled anew for each test by SetUp, as the test framework builds a new fixture object every
    // time. Lambdas in the tests may capture them by value or through this, since nothing changes
    // them afterwards.
    qint64 account = 0, folder = 0, templ = 0;
    // Keeps the texts of the message boxes shown and gives the answers queued with answerWith, so
    // a refusal or a question can be checked without a person at the screen.
    MessageBoxRecorder boxes;
};

// Every condition and action set through its own picker is stored, read
// back into the editor, and a second save replaces the detail rows.
TEST_F(MailRulesEditor, EachConditionAndActionIsStoredAndReadBack)
{
    inRules([&](TdictEmailRules& window, TfrmEmailRulesEdit& e) {
        EXPECT_EQ(window.windowTitle(), TranslateText(QStringLiteral("Message rules")));
        EXPECT_TRUE(inEditor(window, window.btnNew(), e, [&] {
            EXPECT_TRUE(e.rbAllMessages()->isChecked());
            EXPECT_TRUE(e.rbMakeAction()->isChecked());
            EXPECT_TRUE(e.chkEnabled()->isChecked()) << "a new rule is on";
            // a rule switched off offers nothing else to change
            e.chkEnabled()->click();
            // The name is left out of the list on purpose of the check: it covers what the rule
            // selects and does. The second click on the box brings these widgets back, without
            // which the steps below could set nothing.
            for (QWidget* w : std::initializer_list<QWidget*>{e.rbAllMessages(), e.edtConditions(), e.rbMakeAction(),
                                                              e.edtActions(), e.rbStopProcessRules()})
                EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
            e.chkEnabled()->click();
            EXPECT_TRUE(e.edtConditions()->isEnabled());
            QTest::keyClicks(e.edtName(), QStringLiteral("Bills"));
            RuleParamList* c = e.edtConditions();
            patterns(e, c, RuleItem::To, {"me@", "boss@"});
            // The new rule began with "all messages" checked and nobody clicked the other radio;
            // setting the first condition switched it. This is why the stored row below starts
            // with 0.
            EXPECT_TRUE(e.rbFilteredMessages()->isChecked()) << "a condition set filters";
            patterns(e, c, RuleItem::Copy, {"cc"});
            patterns(e, c, RuleItem::From, {"client"});
            patterns(e, c, RuleItem::Subject, {"invoice", QString::fromUtf8("Счёт")});
            patterns(e, c, RuleItem::Body, {"pay"});
            pick(c, RuleItem::Account, account);
            // An id was picked, but the list shows the account by name. The id itself is checked
            // in the stored row after the window has closed.
            EXPECT_EQ(c->value(RuleItem::Account), QStringLiteral("Sender"));
            pickGroup(e, folder);
            pick(e.edtActions(), RuleItem::ReplyWithTemplate, templ);
            patterns(e, e.edtActions(), RuleItem::ForwardTo, {"a@example.net", "b@example.net"});
            // None of these boxes was clicked. Choosing a value in the picker has to tick the
            // action as well, or OK would see an action with a value that is not switched on.
            for (const int code : kRuleActions)
                EXPECT_TRUE(e.edtActions()->isChecked(code)) << code;
            e.btnOK()->click();
        }));
    });
    const qint64 rule = ruleNamed("Bills");
    ASSERT_GT(rule, 0);
    // Folder, template and account are columns of the rule itself, so they appear here and not
    // among the detail rows, whose codes go from 5 straight to 8. The zero in third place is the
    // stop flag, which was not touched.
    EXPECT_EQ(ruleRow(rule), QStringLiteral("0 1 0 1 %1 %2 %3 15").arg(folder).arg(templ).arg(account));
    EXPECT_EQ(details(rule), (QStringList{"1=me@" + kOr + "boss@", "2=cc", "3=client",
                                          "4=invoice" + kOr + QString::fromUtf8("Счёт"), "5=pay",
                                          "8=a@example.net" + kOr + "b@example.net"}));
    // The flag marks details still waiting to be written with a rule; left on after the save, it
    // could carry this editor's state into a later post of another rule.
    EXPECT_FALSE(email().RuleDetailsPending);

    // read back into the editor; the copy condition emptied and saved again
    inRules([&](TdictEmailRules& window, TfrmEmailRulesEdit& e) {
        ASSERT_TRUE(window.MainDataSet()->locate(QStringLiteral("id"), rule));
        EXPECT_TRUE(inEditor(window, window.btnEdit(), e, [&] {
            RuleParamList* c = e.edtConditions();
            EXPECT_TRUE(e.rbFilteredMessages()->isChecked());
            EXPECT_EQ(c->value(RuleItem::To), "me@" + kOr + "boss@");
            EXPECT_EQ(c->value(RuleItem::Body), QStringLiteral("pay"));
            EXPECT_EQ(c->value(RuleItem::Account), QStringLiteral("Sender"));
            EXPECT_EQ(e.edtActions()->value(RuleItem::MoveToGroup), QStringLiteral("Invoices"));
            EXPECT_EQ(e.edtActions()->value(RuleItem::ReplyWithTemplate), QStringLiteral("Thanks"));
            EXPECT_EQ(e.edtActions()->value(RuleItem::ForwardTo), "a@example.net" + kOr + "b@example.net");
            for (const int code : kRuleActions)
                EXPECT_TRUE(e.edtActions()->isChecked(code)) << code;
            // Emptying one condition must remove its row and leave the others in place. In the
            // check after the window closes "2=cc" is gone and each remaining code appears once,
            // so the second save did not add to the first.
            patterns(e, c, RuleItem::Copy, {});
            EXPECT_EQ(c->value(RuleItem::Copy), RuleUnsetValue());
            e.btnOK()->click();
        }));
    });
    EXPECT_EQ(ruleRow(rule), QStringLiteral("0 1 0 1 %1 %2 %3 15").arg(folder).arg(templ).arg(account));
    EXPECT_EQ(details(rule), (QStringList{"1=me@" + kOr + "boss@", "3=client",
                                          "4=invoice" + kOr + QString::fromUtf8("Счёт"), "5=pay",
                                          "8=a@example.net" + kOr + "b@example.net"}));
}

// "All messages" clears every condition, the account too, and stores none;
// "Do not download" clears every action and stores neither a group, a
// template nor a forward list.
TEST_F(MailRulesEditor, TheRadiosClearWhatTheyMakeMeaningless)
{
    struct Case
    {
        const char* name;
        bool allMessages;
        const char* row;
        QStringList details;
    };
    // FOLDER and ACCOUNT stand for ids known only at run time. The first row keeps its folder but
    // has no account, although one was picked; the second has 0 for the action flag and keeps the
    // account and the subject, because dropping a message still needs conditions to choose it.
    const Case cases[] = {
        {"all messages", true, "1 1 0 1 FOLDER - - 15", {}},
        {"do not download", false, "0 0 0 1 - - ACCOUNT 15", {"4=invoice"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inRules([&](TdictEmailRules& window, TfrmEmailRulesEdit& e) {
            EXPECT_TRUE(inEditor(window, window.btnNew(), e, [&] {
                QTest::keyClicks(e.edtName(), QLatin1String(c.name));
                patterns(e, e.edtConditions(), RuleItem::Subject, {"invoice"});
                pick(e.edtConditions(), RuleItem::Account, account);
                pickGroup(e, folder);
                pick(e.edtActions(), RuleItem::ReplyWithTemplate, templ);
                patterns(e, e.edtActions(), RuleItem::ForwardTo, {"a@example.net"});
                if (c.allMessages) {
                    // the answer and forward go, the group stays
                    e.edtActions()->checkBox(RuleItem::ReplyWithTemplate)->click();
                    e.edtActions()->checkBox(RuleItem::ForwardTo)->click();
                    e.rbAllMessages()->click();
                    for (const int code : kRuleConditions)
                        EXPECT_EQ(e.edtConditions()->value(code), RuleUnsetValue()) << code;
                } else {
                    e.rbDeleteMessage()->click();
                    // Both the shown value and the tick are checked: a tick without a value is
                    // refused for a rule with actions, and a value without a tick would still look
                    // chosen.
                    for (const int code : kRuleActions) {
                        EXPECT_EQ(e.edtActions()->value(code), RuleUnsetValue()) << code;
                        EXPECT_FALSE(e.edtActions()->isChecked(code)) << code;
                    }
                }
                e.btnOK()->click();
            }));
        });
        const qint64 rule = ruleNamed(c.name);
        // With a folder of id 12 the first case compares with "1 1 0 1 12 - - 15". The
        // placeholders are words that occur nowhere else in the rows, so the replacement touches
        // nothing but them.
        EXPECT_EQ(ruleRow(rule), QString::fromLatin1(c.row)
                                     .replace(QStringLiteral("FOLDER"), QString::number(folder))
                                     .replace(QStringLiteral("ACCOUNT"), QString::number(account)));
        EXPECT_EQ(details(rule), c.details);
    }
}

// OK refuses a rule that filters without a condition, runs actions without
// one, or ticks an action left unset; the editor stays open, nothing is
// written, and what it showed reaches no later write.
TEST_F(MailRulesEditor, OkRefusesMissingConditionsAndActions)
{
    struct Case
    {
        const char* name;
        std::function<void(TfrmEmailRulesEdit&)> steps;
        const char* warning;
    };
    // Each case leaves one thing wrong. The first sets a group so that just the condition is
    // missing; the next three stay on "all messages", which needs none. "one set, one ticked
    // unset" shows that a complete action does not excuse an incomplete one.
    const Case cases[] = {
        {"filtered without a condition",
         [&](TfrmEmailRulesEdit& e) {
             e.rbFilteredMessages()->click();
             pickGroup(e, folder);
         },
         "msgNeedToSetConditions"},
        {"no action ticked", [](TfrmEmailRulesEdit&) {}, "msgNeedToSetActions"},
        {"a ticked action left unset",
         [](TfrmEmailRulesEdit& e) { e.edtActions()->checkBox(RuleItem::ForwardTo)->click(); }, "msgNeedToSetActions"},
        {"one set, one ticked unset",
         [&](TfrmEmailRulesEdit& e) {
             pickGroup(e, folder);
             e.edtActions()->checkBox(RuleItem::ReplyWithTemplate)->click();
         },
         "msgNeedToSetActions"},
        {"the root group", [&](TfrmEmailRulesEdit& e) { pickGroup(e, systemGroup(MailGroupRoot)); },
         "msgCantUseSelectedGroup"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Three cases in a row expect the same warning, so without this the second of them would
        // pass on the text the first one left behind.
        boxes.clear();
        inRules([&](TdictEmailRules& window, TfrmEmailRulesEdit& e) {
            // False is the expected result here: OK was refused and the fallback had to cancel the
            // editor.
            EXPECT_FALSE(inEditor(window, window.btnNew(), e, [&] {
                QTest::keyClicks(e.edtName(), QStringLiteral("Refused"));
                c.steps(e);
                e.btnOK()->click();
            }));
        });
        // The warning is looked for among all texts shown, since the steps before OK may bring up
        // a box of their own, as choosing the root group can.
        EXPECT_TRUE(boxes.texts().contains(TranslateText(QLatin1String(c.warning)))) << boxes.texts().join(u'|').toStdString();
        EXPECT_EQ(scalar("select count(*) from cm_MailRule").toInt(), 0);
        EXPECT_FALSE(email().RuleDetailsPending);
    }
}

// The order dialog writes 1, 2, 3 ... in its order and nothing else of the
// rules; a new rule runs after the user's others on both engines; a later
// post of a rule row leaves its details alone.
TEST_F(MailRulesEditor, OrderIsWrittenOneToNAndANewRuleGoesLast)
{
    // Late is inserted before Early but runs after it, so a list sorted by id instead of execorder
    // would be caught below.
    const qint64 late = addRule("Late", 7);
    const qint64 early = addRule("Early", 3);
    // Another user's rule with a high number: the new rule must get 8, one more than this user's
    // highest 7, and not 51.
    addRule("Someone else's", 50, 16);
    insert(QStringLiteral("insert into cm_MailRuleDetails (rule_id, exectype, pattern) values (?, 4, 'kept')"), {late});

    inRules([&](TdictEmailRules& window, TfrmEmailRulesEdit& e) {
        EXPECT_TRUE(window.pnlSetOrder()->isVisible());
        EXPECT_TRUE(inEditor(window, window.btnNew(), e, [&] {
            QTest::keyClicks(e.edtName(), QStringLiteral("New"));
            patterns(e, e.edtConditions(), RuleItem::Subject, {"new"});
            pickGroup(e, folder);
            e.btnOK()->click();
        }));
        const qint64 added = ruleNamed("New");
        EXPECT_EQ(scalar(QStringLiteral("select execorder from cm_MailRule where id = %1").arg(added)).toInt(), 8);
        // Reads the rules the way a pass over the mail does. Three are expected, Early, Late and
        // New, as the rule of user 16 must stay out.
        const QList<MailRulesPass::Rule> loaded = MailRulesPass::LoadRules(email().connection(), 15);
        ASSERT_EQ(loaded.size(), 3);
        EXPECT_EQ(loaded.last().id, added);

        // a stale editor state must not reach the rules the order dialog posts
        email().RuleDetailsPending = true;
        // The flag is set by hand just before, as if an editor had left it on. Confirming the new
        // order posts the rule rows, and the details checked after the window closes must have
        // come through unchanged.
        TfrmRuleOrderEdit& order = *window.OrderDialog();
        test::actOnModal(
            order,
            [&] {
                EXPECT_EQ(order.RuleIds(), (QList<qint64>{early, late, added}));
                EXPECT_FALSE(window.grdData()->isEnabled() && window.btnNew()->isEnabled())
                    << "the dictionary waits for the dialog";
                order.btnUpClick(); // at the top: nothing
                // From Early, Late, New: the last entry goes up to give Early, New, Late, then
                // down and up again, ending in that same order. This works without selecting again
                // only if the selection follows the moved entry.
                order.lbRuleOrder()->setCurrentRow(2);
                order.btnUpClick();
                order.btnDownClick();
                order.btnUpClick();
                // Early now goes from first to second and then to third place, which gives New,
                // Late, Early.
                order.lbRuleOrder()->setCurrentRow(0);
                order.btnDownClick();
                order.btnDownClick(); // at the bottom: nothing
                EXPECT_EQ(order.RuleIds(), (QList<qint64>{added, late, early}));
                order.btnOK()->click();
            },
            [&order] { order.reject(); });
        // Emits what a click on the caption's link would. The call returns after the dialog is
        // closed, so the next line can check that the dictionary is usable again.
        window.ParamLabel1()->linkActivated(QStringLiteral("order"));
        EXPECT_TRUE(window.btnNew()->isEnabled());
    });
    const auto orderOf = [this](qint64 id) {
        return scalar(QStringLiteral("select execorder from cm_MailRule where id = %1").arg(id)).toInt();
    };
    // The numbers 8, 7 and 3 have become 1, 2 and 3, without gaps and in the order of the dialog.
    EXPECT_EQ(orderOf(ruleNamed("New")), 1);
    EXPECT_EQ(orderOf(late), 2);
    EXPECT_EQ(orderOf(early), 3);
    EXPECT_EQ(details(late), QStringList{"4=kept"});
    EXPECT_EQ(details(ruleNamed("New")), QStringList{"4=new"});

    // a script's post of the rule row after the editor stored it
    DataSet& rules = email().cdMailRules;
    // The data set belongs to the mail module and not to the dictionary window, so it is still
    // open after that window has gone and can be posted to directly.
    ASSERT_TRUE(rules.isActive());
    ASSERT_TRUE(rules.locate(QStringLiteral("id"), ruleNamed("New")));
    rules.edit();
    rules.fieldByName(QStringLiteral("Description")).setValue(QStringLiteral("changed"));
    rules.post();
    EXPECT_EQ(details(ruleNamed("New")), QStringList{"4=new"});

    // Cancel changes nothing
    inRules([&](TdictEmailRules& window, TfrmEmailRulesEdit&) {
        test::actOnModal(
            *window.OrderDialog(),
            [&] {
                // The entry is moved first so that there is a changed order for Cancel to drop.
                window.OrderDialog()->btnDownClick();
                window.OrderDialog()->btnCancel()->click();
            },
            [&] { window.OrderDialog()->reject(); });
        window.ParamLabel1Click();
    });
    EXPECT_EQ(orderOf(ruleNamed("New")), 1);
}

// A copy stores the copied rule's details for the new row, runs last, and
// a deleted rule takes its details with it.
TEST_F(MailRulesEditor, ACopyGetsItsOwnDetailsAndADeleteTakesThem)
{
    const qint64 source = addRule("Source", 1);
    // addRule makes a rule for all messages without a chosen action. It is turned into a filtered
    // rule with a folder, because the copy is confirmed in the editor, and OK refuses a rule
    // lacking either part.
    exec(QStringLiteral("update cm_MailRule set isentire = 0, folder_id = %1 where id = %2").arg(folder).arg(source));
    insert(QStringLiteral("insert into cm_MailRuleDetails (rule_id, exectype, pattern) values (?, 3, 'client')"),
           {source});
    inRules([&](TdictEmailRules& window, TfrmEmailRulesEdit& e) {
        ASSERT_TRUE(window.MainDataSet()->locate(QStringLiteral("id"), source));
        EXPECT_FALSE(window.pnlSetOrder()->isVisible()) << "one rule: nothing to order";
        EXPECT_TRUE(inEditor(window, window.btnCopy(), e, [&] {
            EXPECT_EQ(e.edtConditions()->value(RuleItem::From), QStringLiteral("client"));
            // The copy opens with the source's name filled in, so typing without clearing would
            // add to it and ruleNamed would not find "Copy".
            e.edtName()->clear();
            QTest::keyClicks(e.edtName(), QStringLiteral("Copy"));
            e.btnOK()->click();
        }));
        const qint64 copy = ruleNamed("Copy");
        ASSERT_GT(copy, 0);
        EXPECT_NE(copy, source);
        // Both rules must have the row: details that were moved to the copy rather than duplicated
        // would leave the source empty.
        EXPECT_EQ(details(copy), QStringList{"3=client"});
        EXPECT_EQ(details(source), QStringList{"3=client"});
        EXPECT_EQ(scalar(QStringLiteral("select execorder from cm_MailRule where id = %1").arg(copy)).toInt(), 2);

        // The copy may have become the current row, so the source is found again before the
        // delete. The answer is queued ahead of the click because the question comes up during it.
        ASSERT_TRUE(window.MainDataSet()->locate(QStringLiteral("id"), source));
        boxes.answerWith({mbYes});
        window.btnDelete()->click();
    });
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from cm_MailRule where id = %1").arg(source)).toInt(), 0);
    EXPECT_TRUE(details(source).isEmpty());
}

// A rule whose flags are empty, edited and confirmed with OK without a
// click on its radios or its stop box, keeps them empty: they show as off
// and nobody turned them on.
TEST_F(MailRulesEditor, FlagsLeftEmptyStayEmpty)
{
    const qint64 rule = addRule("Empty flags", 1);
    exec(QStringLiteral("update cm_MailRule set isaction = null, isfinal = null where id = %1").arg(rule));
    const QString stored = ruleRow(rule);
    // The two dashes in second and third place are the emptied flags. The check makes sure the
    // starting state is right, since the final comparison is with this same string.
    ASSERT_EQ(stored, QStringLiteral("1 - - 1 - - - 15"));
    inRules([&](TdictEmailRules& window, TfrmEmailRulesEdit& e) {
        ASSERT_TRUE(window.MainDataSet()->locate(QStringLiteral("id"), rule));
        bool confirmed = false;
        test::actOnModal(
            e,
            [&] {
                // An empty action flag is shown like 0, as "do not download". With that radio on
                // and all messages selected, OK asks for neither an action nor a condition, so the
                // rule can be confirmed untouched.
                EXPECT_TRUE(e.rbDeleteMessage()->isChecked());
                QTest::mouseClick(e.btnOK(), Qt::LeftButton);
                confirmed = true;
            },
            [&e] { e.btnCancel()->click(); });
        window.UpdateButtons();
        QTest::mouseClick(window.btnEdit(), Qt::LeftButton);
        EXPECT_TRUE(confirmed);
    });
    // Showing an empty flag as off must not write it as 0, or the row would turn into "1 0 0 1 - -
    // - 15".
    EXPECT_EQ(ruleRow(rule), stored);
}

// Another instance changes a detail of a rule while the editor is open on
// it; the user changes the rule's name, another condition or the forward
// list, and confirms: the details he left alone keep the other user's
// change, and his own change is stored.
TEST_F(MailRulesEditor, ADetailAnotherUserChangedMeanwhileStaysWhenTheUserChangedAnother)
{
    const struct
    {
        const char* name;
        std::function<void(TfrmEmailRulesEdit&)> change;
        QStringList stored;
    } cases[] = {
        {"the name", [](TfrmEmailRulesEdit& e) { QTest::keyClicks(e.edtName(), QStringLiteral(" 2")); },
         {"3=client", "4=receipt", "8=a@example.net"}},
        {"the From condition", [](TfrmEmailRulesEdit& e) { patterns(e, e.edtConditions(), RuleItem::From, {"supplier"}); },
         {"3=supplier", "4=receipt", "8=a@example.net"}},
        {"the forward list",
         [](TfrmEmailRulesEdit& e) { patterns(e, e.edtActions(), RuleItem::ForwardTo, {"b@example.net"}); },
         {"3=client", "4=receipt", "8=b@example.net"}},
    };
    // a rule for each case, listed when the rules window opens
    QList<qint64> rules;
    // The size of the list before the insert gives the run order, so the rules get 1, 2 and 3.
    // Each has a From, a Subject and a forward row and is set to filter, which makes it complete
    // enough for OK.
    for (const auto& c : cases) {
        const qint64 rule = addRule(c.name, rules.size() + 1);
        exec(QStringLiteral("update cm_MailRule set isentire = 0 where id = %1").arg(rule));
        for (const auto& [code, pattern] : {std::pair{RuleItem::From, "client"}, std::pair{RuleItem::Subject, "invoice"},
                                            std::pair{RuleItem::ForwardTo, "a@example.net"}})
            exec(QStringLiteral("insert into cm_MailRuleDetails (rule_id, exectype, pattern) values (%1, %2, '%3')")
                     .arg(rule)
                     .arg(code)
                     .arg(QLatin1String(pattern)));
        rules << rule;
    }
    Connection other; // another workstation on the same database
    other.open(m_db.connectionString());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The index is the distance of the element from the start of the array. It needs the loop
        // variable to be a reference; a copy would have an address outside the array.
        const qint64 rule = rules.at(int(&c - cases));
        inRules([&](TdictEmailRules& window, TfrmEmailRulesEdit& e) {
            ASSERT_TRUE(window.MainDataSet()->locate(QStringLiteral("id"), rule));
            EXPECT_TRUE(inEditor(window, window.btnEdit(), e, [&] {
                // Shows that the editor had read the old value before the other connection changes
                // it. With the update first, the editor would load "receipt" and there would be no
                // conflict to test.
                EXPECT_EQ(e.edtConditions()->value(RuleItem::Subject), QStringLiteral("invoice"));
                other.execute(QStringLiteral("update cm_MailRuleDetails set pattern = 'receipt' "
                                             "where rule_id = %1 and exectype = %2")
                                  .arg(rule)
                                  .arg(RuleItem::Subject));
                c.change(e);
                QTest::mouseClick(e.btnOK(), Qt::LeftButton);
            }));
        });
        // The subject must read "receipt" in all three cases. Writing back every value the editor
        // had loaded would restore "invoice".
        EXPECT_EQ(details(rule), c.stored);
    }
}

// A folder, a template or an account chosen in a new rule that another user
// deletes before OK: the user is told which value is gone, nothing is stored,
// and the editor stays open with what he typed, for another choice.
TEST_F(MailRulesEditor, AChosenValueAnotherUserDeletedIsSaidAndTheEditorStaysOpen)
{
    const struct
    {
        const char* name;
        const char* table;
        qint64 id;
        std::function<void(TfrmEmailRulesEdit&, qint64)> choose;
    } cases[] = {
        // the account of a condition, with an action that stays
        {"an account", "cm_MailAccount", account,
         [this](TfrmEmailRulesEdit& e, qint64 id) {
             // This case needs the folder as well, so it has to run before the next one, which
             // deletes that folder for good.
             pick(e.edtConditions(), RuleItem::Account, id);
             pickGroup(e, folder);
         }},
        {"a folder", "cm_MailGroup", folder, [](TfrmEmailRulesEdit& e, qint64 id) { pickGroup(e, id); }},
        {"a template", "cm_MailMessageTemplate", templ,
         [](TfrmEmailRulesEdit& e, qint64 id) { pick(e.edtActions(), RuleItem::ReplyWithTemplate, id); }},
    };
    // Takes the part of the translated message before its placeholder. The value filled in differs
    // from case to case, so the start of the text is what can be compared.
    const QString chosenGone =
        TranslateText(QStringLiteral("msgChosenValueDeletedMeanwhile")).section(QStringLiteral("%1"), 0, 0);
    Connection other; // another workstation on the same database
    other.open(m_db.connectionString());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 id = c.id;
        const int rules = count(QStringLiteral("cm_MailRule"));
        bool open = false;
        QStringList said;
        inRules([&](TdictEmailRules& window, TfrmEmailRulesEdit& e) {
            inEditor(window, window.btnNew(), e, [&] {
                QTest::keyClicks(e.edtName(), QStringLiteral("Bills"));
                c.choose(e, id);
                // The row has to go after it was chosen and before OK: any earlier and the picker
                // could not offer it, any later and the rule would already be stored.
                other.execute(QStringLiteral("delete from %1 where id = %2").arg(QLatin1String(c.table)).arg(id));
                const qsizetype before = boxes.texts().size();
                QTest::mouseClick(e.btnOK(), Qt::LeftButton);
                said = boxes.texts().mid(before);
                // Read within the steps, because afterwards the fallback cancels an editor that is
                // still open and it would no longer be visible. That is also why the result of
                // inEditor is not used here.
                open = e.isVisible();
                if (open) {
                    EXPECT_EQ(e.edtName()->text(), QStringLiteral("Bills"));
                }
            });
        });
        ASSERT_EQ(said.size(), 1) << said.join(u'|').toStdString();
        EXPECT_TRUE(said.first().startsWith(chosenGone)) << said.first().toUtf8().constData();
        // The user should be told in words which value is gone, not by a column name such as
        // folder_id.
        EXPECT_FALSE(said.first().contains(QLatin1String("_id"))) << said.first().toUtf8().constData();
        EXPECT_TRUE(open) << "the editor closed and took what was typed";
        EXPECT_EQ(count(QStringLiteral("cm_MailRule")), rules);
    }
}

// The E-mail section shows the folder the user chooses in a new rule, which
// another user deletes before OK: once the user is told and leaves the
// editor, the section's tree shows the folder no longer.
TEST_F(MailRulesEditor, AChosenFolderAnotherUserDeletedLeavesTheMailTree)
{
    Registry::setDefaultFileName(m_appDir.filePath(QStringLiteral("registry.ini")));
    // Restores the default when the test ends, also when an ASSERT leaves it early. Being declared
    // before the host and the section, the guard runs after both are destroyed, so settings
    // written while they close still go to the test's own file.
    const auto forget = qScopeGuard([] { Registry::setDefaultFileName(QString()); });
    QWidget host;
    new QVBoxLayout(&host);
    host.resize(1000, 700);
    const TSectionOpener* opener = FindSectionOpener(QStringLiteral("E-mail"));
    ASSERT_NE(opener, nullptr);
    // The section has the host as its parent and a unique_ptr as its owner. It is declared after
    // the host and so destroyed first, which takes it off the host's list of children and avoids a
    // second delete.
    std::unique_ptr<QWidget> section(opener->create(&host));
    host.layout()->addWidget(section.get());
    host.show();
    // Asks the data set behind the section and not the database, where the folder is gone at once;
    // a negative row means it is no longer listed.
    const auto shown = [this] { return dmEmail->cdMailGroup.rowOf(QStringLiteral("id"), folder) >= 0; };
    ASSERT_TRUE(shown());

    Connection other; // another workstation on the same database
    other.open(m_db.connectionString());
    QStringList said;
    inRules([&](TdictEmailRules& window, TfrmEmailRulesEdit& e) {
        inEditor(window, window.btnNew(), e, [&] {
            QTest::keyClicks(e.edtName(), QStringLiteral("Bills"));
            pickGroup(e, folder);
            other.execute(QStringLiteral("delete from cm_MailGroup where id = %1").arg(folder));
            const qsizetype before = boxes.texts().size();
            QTest::mouseClick(e.btnOK(), Qt::LeftButton);
            said = boxes.texts().mid(before);
        });
    });
    ASSERT_EQ(said.size(), 1) << said.join(u'|').toStdString();
    // The list may be refreshed a little later than the editor closes, so the event loop is kept
    // running until the folder disappears or the wait times out.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown(); })) << "the tree still shows the deleted folder";
}

// A rule made in the editor is what the next receive run applies: the
// invoice is filed into the rule's group, the dropped message is fetched,
// registered and not stored, the rest goes to the Inbox.
TEST_F(MailRulesEditor, ARuleMadeInTheEditorFilesWhatTheReceiveRunFetches)
{
    test::DovecotServer server(false);
    ASSERT_TRUE(server.isRunning()) << server.failure().toStdString();
    // Turns the fixture's account into one that fetches from the local test server, on whatever
    // port that server got. The password is set separately through the mail module.
    exec(QStringLiteral("update cm_MailAccount set pop3server = '127.0.0.1', pop3port = %1, pop3username = '%2', "
                        "pop3deleteflag = 0, pop3tls = 0, pop3security = 2 where id = %3")
             .arg(server.port())
             .arg(QLatin1String(test::DovecotServer::kUser))
             .arg(account));
    email().SetAccountPassword(account, MailPasswordKind::Pop3, QString::fromLatin1(test::DovecotServer::kPassword));
    for (const char* subject : {"Invoice 7", "Other news", "Cheap offer"})
        server.addMessage(QByteArray("From: Client <client@example.net>\r\nTo: me@example.org\r\nSubject: ") + subject
                          + "\r\nDate: Tue, 5 Mar 2024 10:20:30 +0300\r\n\r\nHello\r\n");
    inRules([&](TdictEmailRules& window, TfrmEmailRulesEdit& e) {
        EXPECT_TRUE(inEditor(window, window.btnNew(), e, [&] {
            QTest::keyClicks(e.edtName(), QStringLiteral("Bills"));
            // Written in capitals while the message says "Invoice 7", so the filing below also
            // shows that the match ignores case and needs just a part of the subject.
            patterns(e, e.edtConditions(), RuleItem::Subject, {"INVOICE"});
            pick(e.edtConditions(), RuleItem::Account, account);
            pickGroup(e, folder);
            e.rbStopProcessRules()->click();
            e.btnOK()->click();
        }));
        EXPECT_TRUE(inEditor(window, window.btnNew(), e, [&] {
            QTest::keyClicks(e.edtName(), QStringLiteral("Offers"));
            patterns(e, e.edtConditions(), RuleItem::Subject, {"offer"});
            e.rbDeleteMessage()->click();
            e.btnOK()->click();
        }));
    });

    InstallMailReceiverWindow();
    // The run goes on after this call returns, so the tables must not be read before the wait has
    // ended.
    StartSendReceive(true, true, false);
    ASSERT_TRUE(waitForSendReceive());
    EXPECT_EQ(MailReceiverWindow(), nullptr) << "a run without errors closes its window";
    // Deleting a null pointer does nothing, so this matters only when the check above failed and
    // the window is still there; EXPECT lets the test go on to it.
    delete MailReceiverWindow();
    const auto subjects = [this](qint64 group) {
        QStringList out;
        QSqlQuery q(db().database());
        q.exec(QStringLiteral("select messagesubject from cm_MailMessage where group_id = %1 order by id").arg(group));
        while (q.next())
            out << q.value(0).toString();
        return out;
    };
    EXPECT_EQ(subjects(folder), QStringList{"Invoice 7"});
    EXPECT_EQ(subjects(systemGroup(MailGroupInbox)), QStringList{"Other news"});
    // Of three messages on the server two are stored, one in the rule's folder and one in the
    // Inbox, while all three are registered as received.
    EXPECT_EQ(scalar("select count(*) from cm_MailMessage").toInt(), 2);
    EXPECT_EQ(scalar("select count(*) from cm_ReceivedMail").toInt(), 3) << "the dropped one is not fetched again";
}

} // namespace
} // namespace vcrm
