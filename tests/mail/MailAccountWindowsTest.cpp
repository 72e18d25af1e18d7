/*
 * Drives the mail accounts dictionary and its editor with simulated clicks and keystrokes, then
 * checks what reached cm_MailAccount and the password store. A test calls inDictionary, which
 * registers its steps and then opens the window. Inside those steps whenEditorUp arms a second set
 * for the modal editor before a button of the window brings it up. Both sets have to be armed
 * before the call that opens their window, because that call returns only when the steps are over.
 * Table and password checks therefore mostly stand after inDictionary, while checks on widgets
 * stand inside it.
 */
#include "mail/MailFixture.h"

#include "framework/dictionaries/DictionaryFixture.h"

#include "controls/TWebStyleButton.h"
#include "mail/MailModule.h"
#include "mail/TdictMailAcount.h"
#include "platform/mail/MailSecurity.h"
#include "mail/TfrmMailAcountEdit.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/Dictionary.h"
#include "support/BuildPaths.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTest>
#include <QTreeView>

namespace vcrm {
namespace {

using test::MessageBoxRecorder;

// The accounts dictionary as the program opens it (number 28), driven as a
// user: user 15 is no administrator and dictionaries are read-only for him.
class MailAccountWindows : public test::MailFixture
{
protected:
    // The base set-up runs first, since the update needs the database it provides. With the flag
    // at 0 the dictionaries are read-only for user 15, which gives the ReadOnly check in
    // inDictionary its meaning.
    void SetUp() override
    {
        MailFixture::SetUp();
        RegisterMailModule();
        exec("update cm_SysInfo set IntValue = 0 where Code = 'UserCanChangeDictionary'");
    }
    void TearDown() override
    {
        // The windows go before the base tear-down, so that none of them outlives what the base
        // fixture takes down.
        ReleaseDictionaryWindows();
        MailFixture::TearDown();
    }

    static void type(QLineEdit* edit, const QString& text)
    {
        // Keystrokes are inserted at the cursor, so old text has to be cleared first. Typing also
        // raises the signals of a user's edit, which setText would not.
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    // Fills the required boxes of a new account and the passwords.
    static void fill(TfrmMailAcountEdit& e, const QString& address, const QString& pop3Password,
                     const QString& smtpPassword)
    {
        type(e.edtSenderName, QStringLiteral("Me"));
        type(e.edtSenderAddr, address);
        type(e.edtPOP3Server, QStringLiteral("pop.example.org"));
        type(e.edtPOP3User, QStringLiteral("me"));
        type(e.edtSMTPServer, QStringLiteral("smtp.example.org"));
        type(e.edtPOP3Password, pop3Password);
        // The click toggles the box, so authentication must be off when fill is called. It has to
        // come before the password is typed, because edtSMTPPassword is disabled until then and
        // takes no keys.
        e.cbSMTPAuth->click();
        type(e.edtSMTPPassword, smtpPassword);
    }
    // Opens dictionary 28 and runs the steps in it.
    void inDictionary(const std::function<void(TdictMailAcount&, TfrmMailAcountEdit&)>& steps)
    {
        // Checks in a callback that is not called cannot fail, so this flag turns a dictionary
        // that did not come up into a failure.
        bool ran = false;
        test::onDictionary([&](TdictTemplate& window) {
            auto* accounts = qobject_cast<TdictMailAcount*>(&window);
            auto* editor = qobject_cast<TfrmMailAcountEdit*>(window.EditForm.data());
            // ASSERT_TRUE leaves only the lambda. ran then stays false, and the check after
            // ShowDictionary fails as well.
            ASSERT_TRUE(accounts && editor);
            EXPECT_FALSE(accounts->ReadOnly()); // his own accounts, whatever his dictionary rights
            steps(*accounts, *editor);
            ran = true;
        });
        ShowDictionary(28, nullptr, QString(), QString(), false, false, false, 0);
        EXPECT_TRUE(ran);
    }
    // Runs the editor steps when the editor comes up from a button of the window.
    static void whenEditorUp(TfrmMailAcountEdit& editor, std::function<void()> steps)
    {
        // Both lambdas use the editor by reference, so it has to outlive its modal run. The Cancel
        // click is handed over as a way out for steps that leave the editor open, as those of the
        // Russian test do.
        test::actOnModal(editor, std::move(steps), [&editor] { editor.btnCancel()->click(); });
    }
    // Each column is wrapped in coalesce because in SQL one null makes the whole joined text null,
    // and that would hide a password standing in another column.
    QString passwordColumns()
    {
        // every text the account rows hold
        return column(QStringLiteral("select coalesce(address, '') || coalesce(sendername, '') || "
                                     "coalesce(pop3username, '') || coalesce(smtpusername, '') || "
                                     "coalesce(Description, '') || coalesce(smtpfingerprint, '') from cm_MailAccount"))
            .join(u'|');
    }

    // Lives as long as the test, so the texts of earlier steps are still in it. The port test
    // looks at the last one for that reason.
    MessageBoxRecorder boxes;
};

// The test has two rounds on one row: the first adds the account, the second edits it and relies
// on the passwords the first one stored.
TEST_F(MailAccountWindows, AUserAddsAnAccountWithItsDefaultsAndPasswordsInTheKeyring)
{
    inDictionary([&](TdictMailAcount& window, TfrmMailAcountEdit& e) {
        // Armed before btnNew is clicked, as the click opens the modal editor and returns after it
        // has closed.
        whenEditorUp(e, [&] {
            EXPECT_EQ(e.windowTitle(), window.AddCaption);
            // 995 and 465 are the usual ports of POP3 and SMTP over TLS from the first byte, so
            // they fit the Tls choice checked below.
            EXPECT_EQ(e.edtPOP3Port->value(), 995);
            EXPECT_EQ(e.edtSMTPPort->value(), 465);
            // TLS unless the user chooses otherwise; choosing none warns
            EXPECT_EQ(e.cbPOP3Security->currentData().toInt(), int(MailSecurity::Transport::Tls));
            EXPECT_EQ(e.cbSMTPSecurity->currentData().toInt(), int(MailSecurity::Transport::Tls));
            EXPECT_TRUE(e.lblSMTPSecurityWarning->isHidden());
            // as the user picks: the box's binding stores what is activated
            const auto choose = [](QComboBox* box, MailSecurity::Transport t) {
                const int index = box->findData(int(t));
                // Setting the index from code does not emit activated, which Qt sends only for a
                // user's choice, so the next line emits it by hand.
                box->setCurrentIndex(index);
                Q_EMIT box->activated(index);
            };
            choose(e.cbSMTPSecurity, MailSecurity::Transport::None);
            EXPECT_FALSE(e.lblSMTPSecurityWarning->isHidden());
            choose(e.cbSMTPSecurity, MailSecurity::Transport::StartTls);
            EXPECT_TRUE(e.lblSMTPSecurityWarning->isHidden());
            EXPECT_TRUE(e.cbDeleteMessages->isChecked());
            // authentication off: its controls are off, and keep what they hold
            EXPECT_FALSE(e.cbSMTPAuth->isChecked());
            EXPECT_FALSE(e.edtSMTPUser->isEnabled());
            EXPECT_FALSE(e.edtSMTPPassword->isEnabled());
            EXPECT_FALSE(e.cbMD5->isEnabled());
            fill(e, QStringLiteral("me@example.org"), QStringLiteral("pop-secret"), QStringLiteral("smtp-secret"));
            // fill has just clicked authentication on, and the three controls have to follow it.
            EXPECT_TRUE(e.edtSMTPUser->isEnabled() && e.edtSMTPPassword->isEnabled() && e.cbMD5->isEnabled());
            type(e.edtSMTPUser, QStringLiteral("smtp-user"));
            // Off and on again: the user name has to survive while its box is disabled. The second
            // click leaves authentication on, which is stored as smtpauth 1.
            e.cbSMTPAuth->click();
            EXPECT_FALSE(e.edtSMTPUser->isEnabled());
            EXPECT_EQ(e.edtSMTPUser->text(), QStringLiteral("smtp-user"));
            e.cbSMTPAuth->click();
            e.btnOK()->click();
        });
        window.btnNew()->click();
        EXPECT_TRUE(window.LastPosted());
    });
    // An ASSERT, because the queries below have no where clause and mean this account only while
    // the table holds one row.
    ASSERT_EQ(count(QStringLiteral("cm_MailAccount")), 1);
    const qint64 id = scalar(QStringLiteral("select id from cm_MailAccount")).toLongLong();
    EXPECT_EQ(scalar(QStringLiteral("select Contact_id from cm_MailAccount")).toInt(), 15);
    EXPECT_EQ(scalar(QStringLiteral("select isdefault from cm_MailAccount")).toInt(), 1); // his first
    // The parts are both ports, the delete flag, SMTP authentication and both security choices.
    // POP3 kept its default Tls, stored as 0, and SMTP was last set to StartTls, stored as 1.
    EXPECT_EQ(scalar(QStringLiteral("select pop3port || '/' || smtpport || '/' || pop3deleteflag || '/' || smtpauth "
                                    "|| '/' || pop3security || '/' || smtpsecurity from cm_MailAccount")).toString(),
              QStringLiteral("995/465/1/1/0/1"));
    EXPECT_EQ(email().AccountPassword(id, MailPasswordKind::Pop3), QStringLiteral("pop-secret"));
    EXPECT_EQ(email().AccountPassword(id, MailPasswordKind::Smtp), QStringLiteral("smtp-secret"));
    // Both passwords end in "secret", so one search covers the two of them.
    EXPECT_FALSE(passwordColumns().contains(QStringLiteral("secret")));
    EXPECT_EQ(scalar(QStringLiteral("select pop3passwordsaved || '/' || smtppasswordsaved from cm_MailAccount")).toString(),
              QStringLiteral("1/1"));

    // editing with an empty box keeps the saved password; the grid never has one
    inDictionary([&](TdictMailAcount& window, TfrmMailAcountEdit& e) {
        // Reads the model behind the grid's view, so a column is checked for its text whether or
        // not it is scrolled into sight.
        const QAbstractItemModel* model = window.grdData()->view()->model();
        for (int c = 0; c < model->columnCount(); ++c)
            EXPECT_FALSE(model->index(0, c).data().toString().contains(QStringLiteral("secret")));
        whenEditorUp(e, [&] {
            EXPECT_EQ(e.windowTitle(), window.EditCaption);
            // The box stays empty, and the placeholder alone tells the user that a password is
            // saved. For a copy without a password the placeholder is empty too.
            EXPECT_TRUE(e.edtPOP3Password->text().isEmpty());
            EXPECT_FALSE(e.edtPOP3Password->placeholderText().isEmpty());
            // Only the SMTP password is typed. After OK it has to be replaced, while the POP3 one,
            // whose box was left empty, has to stay as it was.
            type(e.edtSMTPPassword, QStringLiteral("new-smtp"));
            e.btnOK()->click();
        });
        window.btnEdit()->click();
    });
    EXPECT_EQ(email().AccountPassword(id, MailPasswordKind::Pop3), QStringLiteral("pop-secret"));
    EXPECT_EQ(email().AccountPassword(id, MailPasswordKind::Smtp), QStringLiteral("new-smtp"));
}

// In Russian, "no encryption" chosen with the keyboard for both servers: the
// dialog grows until both red warnings are shown whole inside it, and all it
// shows then, OK and Cancel included, still fits a 1280x800 screen.
TEST_F(MailAccountWindows, BothSecurityWarningsAreShownWholeInRussian)
{
    Dictionary::instance().load(test::BuiltDictionary());
    Dictionary::instance().setLanguage(Dictionary::Russian);
    // The dictionary is one shared instance, so its language would carry over into other tests.
    // The guard restores it on every way out, a failed ASSERT included.
    const auto english = qScopeGuard([] {
        Dictionary::instance().load(QString());
        Dictionary::instance().setLanguage(Dictionary::English);
    });
    // Visible and inside the window is not enough, as a wrapped text can still be cut off within
    // its own label. heightForWidth gives the height the text needs at the label's present width,
    // and the label must have at least that.
    const auto whole = [](QLabel* label) {
        const QWidget* window = label->window();
        const QRect at(label->mapTo(window, QPoint(0, 0)), label->size());
        return label->isVisible() && window->rect().contains(at) && label->height() >= label->heightForWidth(label->width());
    };
    inDictionary([&](TdictMailAcount& window, TfrmMailAcountEdit& e) {
        whenEditorUp(e, [&] {
            for (QComboBox* box : {e.cbPOP3Security, e.cbSMTPSecurity}) {
                box->setFocus(Qt::TabFocusReason);
                // A real key press makes the combo box emit activated by itself, so nothing is
                // emitted by hand here.
                QTest::keyClick(box, Qt::Key_End); // the last choice: none
                EXPECT_EQ(box->currentData().toInt(), int(MailSecurity::Transport::None));
            }
            // The layout settles through later events, so the condition is polled for up to 5
            // seconds. The sizes are printed when it does not come true.
            EXPECT_TRUE(QTest::qWaitFor([&] { return whole(e.lblPOP3SecurityWarning) && whole(e.lblSMTPSecurityWarning); }, 5000))
                << "window " << e.height() << " high, warnings at " << e.lblPOP3SecurityWarning->geometry().bottom() << " and "
                << e.lblSMTPSecurityWarning->geometry().bottom();
            // a laptop's screen, less a panel and the window's title bar
            EXPECT_LE(e.height(), 720);
            EXPECT_LE(e.width(), 1280);
            // A button can count as visible and still lie partly outside the dialog, so its
            // rectangle is mapped into the dialog's coordinates and compared.
            EXPECT_TRUE(e.rect().contains(QRect(e.btnOK()->mapTo(&e, QPoint(0, 0)), e.btnOK()->size())));
            EXPECT_TRUE(e.btnOK()->isVisible());
        });
        window.btnNew()->click();
    });
}

TEST_F(MailAccountWindows, ACopyIsNotTheDefaultAndHasNoPassword)
{
    // The original has the two things a copy must not take over: the default flag and a saved
    // password.
    const qint64 original = addAccount(15, QStringLiteral("me@example.org"), 1);
    email().SetAccountPassword(original, MailPasswordKind::Pop3, QStringLiteral("pop-secret"));
    inDictionary([&](TdictMailAcount& window, TfrmMailAcountEdit& e) {
        whenEditorUp(e, [&] {
            EXPECT_EQ(e.windowTitle(), window.CopyCaption);
            EXPECT_FALSE(e.cbDefault->isChecked());
            EXPECT_TRUE(e.edtPOP3Password->placeholderText().isEmpty());
            type(e.edtSenderAddr, QStringLiteral("copy@example.org"));
            e.btnOK()->click();
        });
        window.btnCopy()->click();
        EXPECT_TRUE(window.LastPosted());
        // the list shows one default
        DataSet* rows = window.grdData()->dataSet();
        // Counts in the grid's own rows and not in the table, so a default flag copied only into
        // the list would give 2 here.
        int defaults = 0;
        for (rows->first(); !rows->eof(); rows->next())
            defaults += rows->fieldByName(QStringLiteral("isdefault")).asInteger() == 1 ? 1 : 0;
        EXPECT_EQ(defaults, 1);
    });
    const qint64 copy = scalar(QStringLiteral("select id from cm_MailAccount where address = 'copy@example.org'")).toLongLong();
    // A query without a row converts to 0, so this stops the test before the checks below run on
    // id 0.
    ASSERT_GT(copy, 0);
    EXPECT_EQ(column(QStringLiteral("select id from cm_MailAccount where isdefault = 1")),
              QStringList{QString::number(original)});
    EXPECT_EQ(scalar(QStringLiteral("select pop3passwordsaved from cm_MailAccount where id = %1").arg(copy)).toInt(), 0);
    // No value at all is expected, which differs from an empty password.
    EXPECT_FALSE(email().AccountPassword(copy, MailPasswordKind::Pop3).has_value());
}

TEST_F(MailAccountWindows, APortOutsideTheRangeKeepsTheEditorOpen)
{
    addAccount(15, QStringLiteral("me@example.org"), 1);
    inDictionary([&](TdictMailAcount& window, TfrmMailAcountEdit& e) {
        bool stayed = false;
        whenEditorUp(e, [&] {
            // 70000 lies above 65535, the highest TCP port. The message box names this very
            // number, so the refusal comes from OK and not from the spin box cutting the value
            // down.
            e.edtSMTPPort->setValue(70000);
            e.btnOK()->click();
            // Read between OK and Cancel, since Cancel closes the editor and a later look would
            // not tell whether OK had done so.
            stayed = e.isVisible();
            e.btnCancel()->click();
        });
        window.btnEdit()->click();
        EXPECT_TRUE(stayed);
        EXPECT_FALSE(window.LastPosted());
    });
    // 25 is the port the row had before the edit, so nothing of the refused input was stored.
    EXPECT_EQ(scalar(QStringLiteral("select smtpport from cm_MailAccount")).toInt(), 25);
    ASSERT_FALSE(boxes.texts().isEmpty());
    EXPECT_TRUE(boxes.texts().last().contains(QStringLiteral("70000")));
}

TEST_F(MailAccountWindows, WithoutAKeyringThePasswordIsKeptForTheRunAndTheEditorSaysSo)
{
    // Switched off before the editor opens, so that the password typed below finds no keyring to
    // go to.
    keyring.available = false;
    const qint64 id = addAccount(15, QStringLiteral("me@example.org"), 1);
    inDictionary([&](TdictMailAcount& window, TfrmMailAcountEdit& e) {
        whenEditorUp(e, [&] {
            type(e.edtPOP3Password, QStringLiteral("typed"));
            e.btnOK()->click();
        });
        window.btnEdit()->click();
        EXPECT_FALSE(e.lblPasswordNote->text().isEmpty());
    });
    EXPECT_EQ(boxes.texts().size(), 1);
    // The password can be read back during this run, while the saved flag stays 0 because no
    // keyring holds it.
    EXPECT_EQ(email().AccountPassword(id, MailPasswordKind::Pop3), QStringLiteral("typed"));
    EXPECT_EQ(scalar(QStringLiteral("select pop3passwordsaved from cm_MailAccount")).toInt(), 0);
}

// A default set anywhere shows in the open account list at once.
TEST_F(MailAccountWindows, AnOpenAccountListNeverShowsAStaleDefault)
{
    const qint64 first = addAccount(15, QStringLiteral("first@example.org"), 1);
    const qint64 second = addAccount(15, QStringLiteral("second@example.org"), 0);
    // A reference to the account list that email() itself holds, opened before the changes, so a
    // flag that is not refreshed would show as stale.
    ClientDataSet& list = email().cdAccount;
    list.open();
    // Walks the rows to the end and leaves the cursor there. Whoever edits or deletes afterwards
    // has to locate the row again first.
    const auto shown = [&list] {
        QStringList flags;
        for (list.first(); !list.eof(); list.next())
            flags << list.fieldByName(QStringLiteral("address")).asString() + u'='
                         + QString::number(list.fieldByName(QStringLiteral("isdefault")).asInteger());
        return flags;
    };
    // Giving the default to the second account has to take it from the first, so the flags turn
    // from 1 and 0 into 0 and 1.
    email().SetDefaultAccount(second, true);
    EXPECT_EQ(shown(), (QStringList{"first@example.org=0", "second@example.org=1"}));
    ASSERT_TRUE(list.locate(QStringLiteral("id"), first));
    // The second way to set a default: an ordinary edit posted through the data set, with no call
    // to SetDefaultAccount.
    list.edit();
    list.fieldByName(QStringLiteral("isdefault")).setValue(1);
    list.post();
    EXPECT_EQ(shown(), (QStringList{"first@example.org=1", "second@example.org=0"}));
    ASSERT_TRUE(list.locate(QStringLiteral("id"), first));
    // Deleting the default account passes the flag to the one that is left, hence second=1
    // although nothing set it.
    list.deleteRecord();
    EXPECT_EQ(shown(), QStringList{"second@example.org=1"});
}

} // namespace
} // namespace vcrm
