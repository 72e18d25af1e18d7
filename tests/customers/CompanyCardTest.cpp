// The company card and the possible-duplicate check on save, driven offscreen
// through the Companies section as its registration makes it.
#include "core/RightsFixture.h"

#include "callcentre/CallCentreModule.h"
#include "callcentre/TdmCallCenter.h"
#include "controls/TWebPanel.h"
#include "controls/TWebStyleButton.h"
#include "controls/WebPanelStateStore.h"
#include "core/SectionOpeners.h"
#include "core/SystemSettings.h"
#include "core/TMessageFormEx.h"
#include "core/TStorage.h"
#include "core/registry/DataModuleRegistry.h"
#include "core/services/IMainWindow.h"
#include "core/services/IPhoneList.h"
#include "customers/CustomersModule.h"
#include "customers/TdictCheckCompany.h"
#include "customers/TdictCheckContact.h"
#include "customers/TdmChecker.h"
#include "customers/TfmCompany.h"
#include "customers/TfrmCompanyEdit.h"
#include "framework/groups/TfmGroupsTemplate.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/db/SchemaInstaller.h"
#include "platform/grid/DataGrid.h"
#include "platform/store/Registry.h"
#include "support/PopupMenus.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <gmock/gmock.h>

#include <deque>
#include <functional>
#include <memory>

namespace vcrm::test {
namespace {

// The settings of the duplicate check.
struct CheckOptions : IServiceOptions
{
    // With all three off, as they start, a test that sets none of them saves a company without the
    // duplicate dialog coming up. A test switches on what it needs before it opens the card.
    bool name = false, email = false, phone = false;
    QString TempPath() const override { return QString(); }
    void SetTempPath(const QString&) override {}
    bool IsWorkDayChecked(int) const override { return true; }
    // One switch answers for companies and contacts alike: with email set, both CompanyEmail and
    // ContactEmail are on. The two phone checks fall to the default branch.
    bool DuplicateCheckOn(TDuplicateCheck c) const override
    {
        switch (c) {
        case TDuplicateCheck::CompanyName:
        case TDuplicateCheck::ContactName:
            return name;
        case TDuplicateCheck::CompanyEmail:
        case TDuplicateCheck::ContactEmail:
            return email;
        default:
            return phone;
        }
    }
};

// The main window as far as the card and the checker reach it: records the
// sections opened and whether the company list was still being edited then.
struct FakeMainWindow : IMainWindow
{
    QWidget* Window() override { return nullptr; }
    const TSystemSettings& SystemSettings() const override { return settings; }
    // Answers that the section was opened, without making one. It reads the company list, so
    // dmMain has to exist when a test leads here.
    bool OpenSection(const QString& button, const TSectionRequest& request) override
    {
        // Button and id make one string, so opening company 100 is recorded as "bCompany:100", the
        // form the duplicate dialog's test compares with.
        opened << QStringLiteral("%1:%2").arg(button).arg(request.id);
        // Taken during the call, because the state of the list afterwards would not show whether
        // the edit had ended before the section was opened. It holds the state at the latest call
        // and stays false when no section was opened.
        listEditingWhenOpened = dmMain->cdCompany().isEditing();
        return true;
    }
    bool OpenContacts(int, int) override { return true; }
    void SetStatusText(const QString&) override {}
    void SetStatusProgress(int, int) override {}
    TSystemSettings settings;
    QStringList opened;
    bool listEditingWhenOpened = false;
};

// Answers the modal windows in the order they come, one handler each; a
// window without a handler is closed and noted. A window is answered once per
// showing (a card under a message box it opened is not answered again).
class ModalQueue
{
public:
    // AddRecord() and EditRecord() block while their card is open, so a test cannot act on the
    // card after the call. The timer keeps firing in the event loop of whatever window is open,
    // and from there the queued handlers are started.
    ModalQueue()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }
    // Queue the handlers before the call that opens the windows, in the order the windows will
    // come. They may capture locals of the test by reference, since they run while that blocking
    // call is still on the stack.
    void then(std::function<void(QWidget*)> handler) { m_handlers.push_back(std::move(handler)); }
    // Tests expect this to be empty at their end: it receives windows nobody had a handler for and
    // windows left open too long.
    QStringList unexpected;
    // The class name of each window as it came, with the text of a message box added. Tests print
    // it when they fail, and some compare it or its size to prove that no further question was
    // asked.
    QStringList seen;

private:
    void poll()
    {
        // A QPointer turns null when its window is deleted. Dropping those entries keeps the list
        // to living windows, and a new window at a reused address is not taken for an old one.
        m_handled.removeAll(nullptr);
        // This is the topmost modal window. When a message box closes, the card below it is
        // returned here again and is recognised by its entry in m_handled.
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && m_handled.contains(modal)) {
            // a window its handler left open past the wait: closed, so the test ends
            if (m_handlers.empty() && m_clock.isValid() && m_clock.hasExpired(kGiveUpMs)) {
                // Reached only with no handler left. While one is still queued, an answered window
                // may rightly be waiting for the next window to open, so the time limit does not
                // apply then.
                unexpected << QStringLiteral("(left open: %1)").arg(modal->metaObject()->className());
                // Without this the window would be noted again at every poll, 5 ms apart, until it
                // has closed. The next new window starts the clock again.
                m_clock.invalidate();
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
            }
            return;
        }
        if (!modal)
            return;
        // The limit counts from the newest window, so a long chain of windows does not use it up.
        m_clock.start();
        // Entered before the handler runs. The handler may block in a message box of its own while
        // polling goes on, and the card must not be given the next handler when it is on top
        // again.
        m_handled.append(modal);
        // Once finished, the dialog leaves the list, so the same object shown a second time is
        // answered again. The connection fires once because the next showing makes its own, and
        // with m_timer as its context it ends with the queue even if the dialog lives on.
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            QObject::connect(dialog, &QDialog::finished, &m_timer,
                             [this, dialog] { m_handled.removeAll(QPointer<QWidget>(dialog)); },
                             Qt::SingleShotConnection);
        // The meta object gives the name with its namespace, for example "vcrm::TfrmCompanyEdit";
        // comparisons have to spell it so.
        seen << QString::fromLatin1(modal->metaObject()->className());
        if (auto* box = qobject_cast<TMessageFormEx*>(modal))
            seen.last() += QStringLiteral(": ") + box->message();
        if (m_handlers.empty()) {
            unexpected << seen.last();
            // Closing waits for the next turn of the event loop. With the window as context, the
            // call is dropped if the window is deleted first.
            QTimer::singleShot(0, modal, [modal] { modal->close(); });
            return;
        }
        // Taken off the queue before it runs: a handler that clicks OK may open a message box, and
        // the poll that finds the box must get the following handler, not this one again.
        auto handler = std::move(m_handlers.front());
        m_handlers.pop_front();
        // The handler gets a shot of its own, so poll() has already returned when it starts. The
        // poll timer can then go on firing while the handler is blocked in a window it opened.
        QTimer::singleShot(0, modal, [handler, modal] { handler(modal); });
    }
    static constexpr qint64 kGiveUpMs = 5000;
    QTimer m_timer;
    QElapsedTimer m_clock;
    QList<QPointer<QWidget>> m_handled;
    std::deque<std::function<void(QWidget*)>> m_handlers;
};

// Casts the window a handler received to the class the test expects there. The failure text names
// the class that came instead, which points to handlers queued in another order than the windows
// open.
template <class T>
T& as(QWidget* w)
{
    T* t = qobject_cast<T*>(w);
    EXPECT_NE(t, nullptr) << (w ? w->metaObject()->className() : "none");
    return *t;
}

// Company 100 Alpha (+1 555 0100, alpha@example.org), 101 Beta, 102 Gamma,
// 104 "50% off_x" with O'Neil's e-mail; user 15 reads 100 and writes it,
// reads 102 through his group (no write), may not read 101 or 104.
class CompanyCard : public RightsFixture
{
protected:
    // Builds on the database of RightsFixture: first the settings store and the registrations,
    // then the data modules and the global pointers, last the rows of the tests. Nobody is logged
    // in yet; each test chooses its user with login().
    void SetUp() override
    {
        RightsFixture::SetUp();
        loadProgramDictionary();
        // Settings go to a file in the fixture's own folder, so what one test stores is not read
        // by the next and the user's real settings stay untouched.
        Registry::setDefaultFileName(m_appDir.filePath(QStringLiteral("registry.ini")));
        TStorage::installWebPanelStateStore();
        // Both registrations come before the loop below, which picks the data modules by name from
        // what has been registered.
        RegisterCustomersModule();
        RegisterCallCentreModule();
        // the checker and the phone list through their own registrations
        for (const TDataModuleEntry& e : DataModuleEntries())
            if (e.name == QLatin1String("TdmChecker") || e.name == QLatin1String("TdmCallCenter")) {
                e.create();
                // The entry is kept so that TearDown() can call the destroy that belongs to this
                // create.
                m_created.push_back(e);
            }
        // A pointer to the member, so a test can change the options at any time, even after the
        // card was opened, and the next check sees it.
        ServiceOptions = &options;
        SetMainWindow(&window);
        exec("update cm_Company set Phone1 = '+1 555 0100', EMailAddress = 'alpha@example.org' where id = 100");
        exec("insert into cm_Company (id, Name, EMailAddress) values (104, '50% off_x', 'o''neil;x@example.org')");
        // A right is given either to a contact or to a group, with the other column null: the
        // first row names user 15 himself, the second his group 7.
        exec("insert into cm_admCompanyRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) values "
             "(100, 15, null, 1, 1), (102, null, 7, 1, 0)");
        exec("insert into cm_PhoneType (id, Name) values (1, 'Work'), (2, 'Fax')");
        // Without this the next generated id could be one that is already taken, such as 104, and
        // the insert made by the card would fail.
        SchemaInstaller::moveIdentitiesPastRows(db()); // rows written with their ids
        host = std::make_unique<QWidget>();
        new QVBoxLayout(host.get());
    }
    void TearDown() override
    {
        // The section goes before its host and before the data modules whose datasets it shows.
        // Deleting it takes it out of the host, so the host does not delete it a second time; in a
        // test that never opened it the pointer is null and nothing happens.
        delete frame;
        host.reset();
        // Destroyed in the reverse order of creation, so a module made later goes before those
        // made earlier.
        for (auto it = m_created.rbegin(); it != m_created.rend(); ++it)
            it->destroy();
        // These globals point at members of this fixture object, which ends with the test, so they
        // are cleared before that.
        SetMainWindow(nullptr);
        ServiceOptions = nullptr;
        setWebPanelStateStore(nullptr);
        Registry::setDefaultFileName(QString());
        RightsFixture::TearDown();
    }

    // Creates the section through its registered opener and remembers it in frame, which
    // TearDown() deletes. Call it once per test: a second call would overwrite the pointer to the
    // first section.
    TfmCompany& open()
    {
        const TSectionOpener* opener = FindSectionOpener(QStringLiteral("bCompany"));
        EXPECT_NE(opener, nullptr);
        frame = static_cast<TfmCompany*>(opener->create(host.get()));
        return *frame;
    }
    // Types into an editor of the card as the user does.
    static void type(QLineEdit* edit, const QString& text)
    {
        // Selecting everything first makes the keys replace the old text. Real key events are used
        // because QLineEdit reports textEdited for them and not for setText(), so the card can
        // tell the user's typing from its own filling.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // A null value reads as an empty text here and as 0 in count().
    QString text(const QString& sql) { return scalar(sql).toString(); }
    int count(const QString& sql) { return scalar(sql).toInt(); }
    // The ids of the open company check.
    QList<qint64> found(bool readableOnly = false)
    {
        // Collects the ids from the open result and sorts them, so expectations do not depend on
        // the order of the rows. Rows whose AccessRights is "1" are the readable ones. The walk
        // leaves the query past its last row; locate a row before reading fields.
        QList<qint64> ids;
        SqlQuery& q = dmChecker->qrCheckCompany();
        // Rewinding first lets a test call this twice on one result, with and without the filter.
        for (q.first(); !q.eof(); q.next())
            if (!readableOnly || q.fieldByName(QStringLiteral("AccessRights")).asString() == QLatin1String("1"))
                ids << q.fieldByName(QStringLiteral("ID")).asInteger();
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    CheckOptions options;
    FakeMainWindow window;
    std::unique_ptr<QWidget> host;
    // Null until open() is called. Loops that need the section in more than one round reuse it
    // from here.
    TfmCompany* frame = nullptr;
    std::vector<TDataModuleEntry> m_created;
};

TEST_F(CompanyCard, AddEditAndCopyWriteTheCompanyAndMirrorItsPhones)
{
    login(5, true);
    TfmCompany& f = open();
    // Quote, semicolon, percent and underscore together: the name must come back from the database
    // exactly as typed.
    const QString name = QStringLiteral("Acme; 'Ltd' 100%_");
    ModalQueue modals;
    modals.then([&](QWidget* w) {
        auto& card = as<TfrmCompanyEdit>(w);
        // On a new card both names are empty and therefore equal, which is why the full name
        // starts by following.
        EXPECT_TRUE(card.FullNameFollowsName());
        type(card.edtName, name);
        // Typed with signs and spaces on purpose. OptimizedPhone keeps the digits alone: +7 (495)
        // 123-45-67 becomes 74951234567.
        type(card.edtPhone[0], QStringLiteral("+7 (495) 123-45-67"));
        type(card.edtEmail, QStringLiteral("o'hara@acme.example"));
        card.btnOK()->click();
    });
    f.AddRecord();
    // Looked up by the e-mail because the generated id is not known to the test. If nothing was
    // saved the id is 0, and the assertion prints the windows that came.
    const qint64 id = scalar(QStringLiteral("select id from cm_Company where EMailAddress = 'o''hara@acme.example'")).toLongLong();
    ASSERT_GT(id, 0) << modals.seen.join(u' ').toStdString();
    EXPECT_EQ(text(QStringLiteral("select Name from cm_Company where id = %1").arg(id)), name);
    // the full name followed the name while they were equal
    EXPECT_EQ(text(QStringLiteral("select FullName from cm_Company where id = %1").arg(id)), name);
    EXPECT_EQ(scalar(QStringLiteral("select RecordCreator_id from cm_Company where id = %1").arg(id)).toInt(), 5);
    EXPECT_EQ(text(QStringLiteral("select OptimizedPhone from cm_CompanyPhone where Company_id = %1").arg(id)),
              QStringLiteral("74951234567"));
    // The list has to stand on the new company, since the edit and the copy below act on the
    // current row.
    EXPECT_EQ(dmMain->cdCompany().fieldByName(QStringLiteral("id")).asInteger(), id);

    // an edit finds the phone row by the number it had and changes that row
    modals.then([&](QWidget* w) {
        auto& card = as<TfrmCompanyEdit>(w);
        // End moves the cursor and leaves the text as it is, so the two names are still equal when
        // the name is typed next. The key press alone must be enough to end the following.
        QTest::keyClick(card.edtFullName, Qt::Key_End); // a key in the full name: it keeps its own text now
        type(card.edtName, QStringLiteral("Acme"));
        type(card.edtPhone[0], QStringLiteral("8 800 000"));
        card.btnOK()->click();
    });
    f.EditRecord();
    EXPECT_EQ(text(QStringLiteral("select Name from cm_Company where id = %1").arg(id)), QStringLiteral("Acme"));
    EXPECT_EQ(text(QStringLiteral("select FullName from cm_Company where id = %1").arg(id)), name);
    // Still one row, so the old number was replaced in place and no second row was added beside
    // it.
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_CompanyPhone where Company_id = %1").arg(id)), 1);
    EXPECT_EQ(text(QStringLiteral("select Phone from cm_CompanyPhone where Company_id = %1").arg(id)),
              QStringLiteral("8 800 000"));

    // a copy is a new company with its own phone rows
    modals.then([&](QWidget* w) {
        // Only the name is typed, so the phone expected on the copy can come from nowhere but the
        // source company.
        auto& card = as<TfrmCompanyEdit>(w);
        type(card.edtName, QStringLiteral("Acme 2"));
        card.btnOK()->click();
    });
    f.CopyRecord();
    EXPECT_TRUE(modals.unexpected.isEmpty()) << modals.seen.join(u'\n').toStdString();
    const qint64 copy = scalar(QStringLiteral("select id from cm_Company where Name = 'Acme 2'")).toLongLong();
    // Generated ids grow, so a larger id shows a new row and not the source under a new name.
    ASSERT_GT(copy, id);
    EXPECT_EQ(text(QStringLiteral("select Phone from cm_CompanyPhone where Company_id = %1").arg(copy)),
              QStringLiteral("8 800 000"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_CompanyPhone where Company_id = %1").arg(id)), 1);

    // a cancelled card writes nothing
    const int before = count(QStringLiteral("select count(*) from cm_Company"));
    modals.then([&](QWidget* w) {
        auto& card = as<TfrmCompanyEdit>(w);
        type(card.edtName, QStringLiteral("Never"));
        card.btnCancel()->click();
    });
    f.AddRecord();
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_Company")), before);
    EXPECT_TRUE(modals.unexpected.isEmpty()) << modals.unexpected.join(u' ').toStdString();
}

// Escape with the "Responsible" list open closes the list only: the card
// stays with what was typed; the next Escape cancels it. The keys come as
// the keyboard sends them, to the card's window.
TEST_F(CompanyCard, EscapeWithAnOpenListClosesOnlyTheList)
{
    login(5, true);
    TfmCompany& f = open();
    ModalQueue modals;
    bool cardStayed = false, listClosed = false;
    QString typed;
    modals.then([&](QWidget* w) {
        auto& card = as<TfrmCompanyEdit>(w);
        type(card.edtName, QStringLiteral("Typed before the list"));
        QComboBox* responsible = card.edtAcountManager;
        QTest::mouseClick(responsible, Qt::LeftButton);
        // A failed assertion here leaves only the handler, not the test. The card is then still
        // open, and ModalQueue closes it after its time limit.
        ASSERT_TRUE(QTest::qWaitFor([&] { return responsible->view()->isVisible(); }, 5000));
        // Sent to the window, the key goes to an open popup first. Sent to the card widget it
        // would be delivered straight to the card, and the list would play no part.
        QTest::keyClick(card.windowHandle(), Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !responsible->view()->isVisible(); }, 5000));
        listClosed = true;
        // Read between the two Escapes, because the second one closes the card and the state would
        // be lost.
        cardStayed = card.isVisible();
        typed = card.edtName->text();
        QTest::keyClick(card.windowHandle(), Qt::Key_Escape);
    });
    f.AddRecord();
    // These flags start false, so the test fails as well when the handler never got this far.
    EXPECT_TRUE(listClosed);
    EXPECT_TRUE(cardStayed);
    EXPECT_EQ(typed, QStringLiteral("Typed before the list"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_Company where Name = 'Typed before the list'")), 0)
        << "the second Escape cancels";
    EXPECT_TRUE(modals.unexpected.isEmpty()) << modals.unexpected.join(u' ').toStdString();
}

TEST_F(CompanyCard, ANewCompanyTakesTheDefaultPhoneTypesOnlyWhereNoneIsChosen)
{
    struct PhoneTypes : CheckOptions
    {
        // Phone 1 gets type 2, phone 2 gets type 1, and every other phone gets 99. SetUp() creates
        // types 1 and 2 alone, so 99 stands for a setting whose type is gone.
        int DefaultPhoneType(int index) const override { return index == 1 ? 2 : index == 2 ? 1 : 99; }
    } phoneTypes;
    ServiceOptions = &phoneTypes;
    login(5, true);
    TfmCompany& f = open();
    ClientDataSet& list = dmMain->cdCompany();
    // The test starts the new row itself and AddRecord() goes on with it, as when a caller has
    // filled in some fields beforehand.
    list.insert();
    list.fieldByName(QStringLiteral("PhoneType2_id")).setAsInteger(2); // preset by a caller
    ModalQueue modals;
    QVariantList types;
    // The fields are read while the card is open, since Cancel then discards the row.
    modals.then([&](QWidget* w) {
        auto& card = as<TfrmCompanyEdit>(w);
        for (int i = 1; i <= 3; ++i)
            types << list.fieldByName(QStringLiteral("PhoneType%1_id").arg(i)).value();
        card.btnCancel()->click();
    });
    f.AddRecord();
    // type 99 does not exist: phone 3 stays without one
    ASSERT_EQ(types.size(), 3);
    // Phones 1 and 2 both end with type 2, for different reasons: phone 1 takes its default, while
    // phone 2 keeps the preset although its default would be 1.
    EXPECT_EQ(types[0].toInt(), 2);
    EXPECT_EQ(types[1].toInt(), 2);
    EXPECT_TRUE(types[2].isNull());
}

TEST_F(CompanyCard, TheCheckMatchesNamesAndEmailsLiterallyAndPhonesExactly)
{
    login(5, true);
    options.name = options.email = options.phone = true;
    const struct
    {
        const char* what;
        // The braces in the cases fill the name, the e-mail and the list of phones, in that order.
        TCompanyCheckValues values;
        QList<qint64> expected;
    } cases[] = {
        {"a substring of a name, any case", {QStringLiteral("ALP"), {}, {}}, {100}},
        {"% is no wildcard", {QStringLiteral("50%"), {}, {}}, {104}},
        {"_ is no wildcard", {QStringLiteral("f_x"), {}, {}}, {104}},
        {"_ does not match another character", {QStringLiteral("o_f"), {}, {}}, {}},
        {"a quote and a semicolon in an e-mail", {{}, QStringLiteral("o'neil;x"), {}}, {104}},
        {"a phone equal to a phone column", {{}, {}, {QStringLiteral("+1 555 0100")}}, {100}},
        {"a phone matches only as a whole", {{}, {}, {QStringLiteral("555 0100")}}, {}},
        {"name and phone of one company list it once", {QStringLiteral("Alpha"), {}, {QStringLiteral("+1 555 0100")}}, {100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // True means that a statement was run, not that something was found: the case "o_f"
        // expects true and an empty list.
        ASSERT_TRUE(dmChecker->FindCompanyDuplicates(c.values, TCheckCriteria::Companies()));
        EXPECT_EQ(found(), c.expected);
        // the values are bound, never part of the statement
        for (const QString& v : QStringList{c.values.Name, c.values.EMail} + c.values.Phones)
            if (!v.isEmpty()) {
                EXPECT_FALSE(dmChecker->qrCheckCompany().sql().contains(v));
            }
    }
    // nothing switched on, or nothing typed for what is: no statement at all
    options = CheckOptions{};
    // The name and the e-mail are typed but switched off, and the phones are switched on but
    // empty, so no criterion is left to search by.
    options.phone = true;
    EXPECT_FALSE(dmChecker->FindCompanyDuplicates({QStringLiteral("Alpha"), QStringLiteral("a@b"), {QString(), QString()}},
                                                  TCheckCriteria::Companies()));
    // The result of the last case above must be closed too, or its companies could be taken for
    // the answer to this call.
    EXPECT_FALSE(dmChecker->qrCheckCompany().isActive());
}

TEST_F(CompanyCard, AUserSeesCompaniesHeMayNotReadOnlyByNameAndCannotGoToThem)
{
    options.name = true;
    login(15, false);
    // Company 105 has no row in the rights table, so user 15 may not read it. Its phone and e-mail
    // are filled, so finding null in them below proves that they were masked and not just empty.
    exec("insert into cm_Company (id, Name, Phone1, EMailAddress) values (105, 'Alpha Ltd', '777', 'ltd@example.org')");
    SchemaInstaller::moveIdentitiesPastRows(db());
    ASSERT_TRUE(dmChecker->FindCompanyDuplicates({QStringLiteral("Alpha"), {}, {}}, TCheckCriteria::Companies()));
    EXPECT_EQ(found(), (QList<qint64>{100, 105}));
    EXPECT_EQ(found(true), (QList<qint64>{100}));
    SqlQuery& q = dmChecker->qrCheckCompany();
    // The dialog is never shown. It works on the current row of the query, so the test moves that
    // row itself and then asks the dialog.
    TdictCheckCompany dialog;
    dialog.SetMainDataSet(&q);
    ASSERT_TRUE(q.locate(QStringLiteral("ID"), 105));
    for (const char* column : {"Phone1", "EmailAddress"})
        EXPECT_TRUE(q.fieldByName(QLatin1String(column)).isNull()) << column; // masked in the rows themselves
    // CellText() takes the row number, so it is noted here while the query stands on company 105.
    const int masked = q.currentIndex();
    // The last argument is the text the cell would show. For the unreadable company the phone is
    // replaced by "no access", while the name passes through, as it is what the user is warned
    // about.
    EXPECT_EQ(dialog.CellText(masked, QStringLiteral("Phone1"), QString()), QStringLiteral("no access"));
    EXPECT_EQ(dialog.CellText(masked, QStringLiteral("Name"), QStringLiteral("Alpha Ltd")), QStringLiteral("Alpha Ltd"));
    // Called by hand after each move, because the buttons depend on the row the query stands on.
    dialog.UpdateButtons();
    EXPECT_FALSE(dialog.btnGoTo()->isEnabled());
    ASSERT_TRUE(q.locate(QStringLiteral("ID"), 100));
    dialog.UpdateButtons();
    EXPECT_TRUE(dialog.btnGoTo()->isEnabled());
    EXPECT_EQ(dialog.CellText(q.currentIndex(), QStringLiteral("Phone1"), QStringLiteral("+1 555 0100")),
              QStringLiteral("+1 555 0100"));
}

TEST_F(CompanyCard, EachAnswerOfTheDuplicateDialogDoesWhatItSays)
{
    options.name = true;
    login(5, true);
    TfmCompany& f = open();
    const struct
    {
        const char* answer;
        std::function<void(TdictCheckCompany&)> press;
        // For each answer: whether a new company is in the table afterwards, and which section
        // must have been opened. An answer with neither leaves the user in the card.
        bool saved;
        QStringList opened;
    } cases[] = {
        {"add anyway", [](TdictCheckCompany& d) { d.btnAddNew()->click(); }, true, {}},
        {"continue editing", [](TdictCheckCompany& d) { d.btnContinue()->click(); }, false, {}},
        {"window closed", [](TdictCheckCompany& d) { d.reject(); }, false, {}},
        {"go to company", [](TdictCheckCompany& d) { d.btnGoTo()->click(); }, false, {QStringLiteral("bCompany:100")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        window.opened.clear();
        // "add anyway" really saves a company "Alph". Left in place it would match in the next
        // round as well, and the dialog would list two companies where one is expected.
        exec("delete from cm_Company where Name = 'Alph'");
        const int before = count(QStringLiteral("select count(*) from cm_Company"));
        ModalQueue modals;
        bool stillOpenAfterAnswer = false;
        bool answered = false;
        QPointer<TfrmCompanyEdit> card;
        // the answer is handled once the duplicate dialog's loop has returned
        // and the card has either closed or is in charge again
        int cardLoop = 0;
        // The press only ends the duplicate dialog; what the card does about it comes later. This
        // timer looks every 5 ms until that has settled, then notes whether the card is still
        // open.
        QTimer handled;
        handled.setInterval(5);
        QObject::connect(&handled, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            // Two conditions mean "not yet": another modal window is on top, or the event loops
            // are nested deeper than when the card was answered. If the card ran at level 1, the
            // duplicate dialog runs at level 2, and the timer waits until the level is back at 1
            // or below.
            if ((modal && modal != card.data()) || QThread::currentThread()->loopLevel() > cardLoop)
                return;
            // Stopped before Cancel is clicked, so the answer is judged once and the timer does
            // not fire again during that click.
            handled.stop();
            answered = true;
            stillOpenAfterAnswer = card && card->isVisible();
            if (stillOpenAfterAnswer)
                card->btnCancel()->click();
        });
        modals.then([&](QWidget* w) {
            card = &as<TfrmCompanyEdit>(w);
            // Measured in the card's own handler, before the duplicate dialog adds its loop on
            // top.
            cardLoop = QThread::currentThread()->loopLevel();
            // "Alph" is part of "Alpha" and of no other company of the fixture, so exactly one
            // duplicate is found.
            type(card->edtName, QStringLiteral("Alph"));
            card->btnOK()->click();
        });
        modals.then([&](QWidget* w) {
            auto& dialog = as<TdictCheckCompany>(w);
            EXPECT_EQ(dialog.MainDataSet()->recordCount(), 1);
            // Started before the press, so it is already running when the duplicate dialog
            // returns.
            handled.start();
            c.press(dialog);
        });
        f.AddRecord();
        // When the answer closes the card, AddRecord() can return before the timer has had its
        // turn, so the result is awaited here.
        EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, 20000));
        if (!c.opened.isEmpty()) { // the go-to runs once the card has closed
            EXPECT_TRUE(QTest::qWaitFor([&] { return !window.opened.isEmpty(); }, 20000));
        }
        EXPECT_EQ(count(QStringLiteral("select count(*) from cm_Company")), before + (c.saved ? 1 : 0));
        // The card stays for "continue editing" and for the closed window. Adding anyway and going
        // to the company both close it.
        EXPECT_EQ(stillOpenAfterAnswer, !c.saved && c.opened.isEmpty());
        EXPECT_EQ(window.opened, c.opened);
        // Going to another company would move the list, so the unsaved row must have been given up
        // before the section was opened.
        EXPECT_FALSE(window.listEditingWhenOpened);
        EXPECT_FALSE(dmMain->cdCompany().isEditing());
        EXPECT_TRUE(modals.unexpected.isEmpty()) << modals.unexpected.join(u' ').toStdString();
    }
    // an edit is never checked
    ASSERT_TRUE(dmMain->cdCompany().locate(QStringLiteral("id"), 101));
    ModalQueue modals;
    modals.then([&](QWidget* w) {
        auto& card = as<TfrmCompanyEdit>(w);
        type(card.edtName, QStringLiteral("Alpha"));
        card.btnOK()->click();
    });
    f.EditRecord();
    EXPECT_EQ(text(QStringLiteral("select Name from cm_Company where id = 101")), QStringLiteral("Alpha"));
    // The name check is still on and "Alpha" belongs to company 100 as well, yet the card is the
    // only window that came.
    EXPECT_EQ(modals.seen, QStringList{QStringLiteral("vcrm::TfrmCompanyEdit")});
}

TEST_F(CompanyCard, AUserWithoutWriteRightsCannotDeleteOrChangeTheCompany)
{
    login(15, false);
    TfmCompany& f = open();
    ClientDataSet& list = dmMain->cdCompany();
    ASSERT_TRUE(list.locate(QStringLiteral("id"), 102)); // read through his group only
    // The section follows the current row of the list: on a company the user may read but not
    // write, editing and the Delete button are off.
    EXPECT_FALSE(f.RecordEditable);
    EXPECT_FALSE(f.btnDelete()->isEnabled());
    ModalQueue modals;
    QString refusal;
    modals.then([&](QWidget* w) {
        refusal = as<TMessageFormEx>(w).message();
        static_cast<QDialog*>(w)->reject();
    });
    // Called directly, past the disabled button, to show that the method refuses on its own and
    // names the company in its message.
    f.DeleteRecord();
    EXPECT_THAT(refusal.toStdString(), testing::HasSubstr("Gamma"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_Company where id = 102")), 1);
    // the card shows it read-only
    modals.then([&](QWidget* w) {
        auto& card = as<TfrmCompanyEdit>(w);
        EXPECT_TRUE(card.edtName->isReadOnly());
        card.btnCancel()->click();
    });
    f.EditRecord();
    EXPECT_TRUE(modals.unexpected.isEmpty()) << modals.unexpected.join(u' ').toStdString();
}

// Another program connection renames Alpha while this user has its card
// open and changes its e-mail. Either answer leaves the list, the card and
// the History caption showing what the database holds.
TEST_F(CompanyCard, AfterTheConflictQuestionTheListCardAndCaptionShowWhatIsStored)
{
    struct Case
    {
        const char* name;
        qint64 id; // a company of its own for each answer
        TMsgDlgBtn answer;
        const char* renamed; // by the other connection
        const char* email;   // stored afterwards
        const char* emailBefore;
    };
    const Case cases[] = {
        {"keep mine", 100, mbYes, "Alpha (renamed)", "mine@example.org", "alpha@example.org"},
        {"reload", 101, mbNo, "Beta (renamed)", "beta@example.org", "beta@example.org"},
    };
    // Beta gets an e-mail so that after the reload there is a stored text to compare with the one
    // typed.
    exec("update cm_Company set EMailAddress = 'beta@example.org' where id = 101");
    login(5, true);
    TfmCompany& f = open();
    ClientDataSet& list = dmMain->cdCompany();
    // A connection of its own to the same database, so its writes reach the program only when the
    // program reads the tables again.
    Connection other;
    other.open(m_db.connectionString());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString renamed = QString::fromLatin1(c.renamed);
        const QString where = QStringLiteral(" from cm_Company where id = %1").arg(c.id);
        ASSERT_TRUE(list.locate(QStringLiteral("id"), c.id));
        ModalQueue modals;
        QString shownName, shownEmail;
        bool editingAfterAnswer = false;
        modals.then([&](QWidget* w) {
            auto& card = as<TfrmCompanyEdit>(w);
            // Written when the card is already open and has read the old row. The modifier is set
            // to 16, and the question the user gets is expected to contain "Other".
            other.execute(QStringLiteral("update cm_Company set Name = '%1', RecordModifier_id = 16, "
                                         "EditDate = '2030-01-01 10:00:00' where id = %2")
                              .arg(renamed)
                              .arg(c.id));
            type(card.edtEmail, QStringLiteral("mine@example.org"));
            // The click returns after the question has been answered by the next handler. With Yes
            // the card is closed by then; with No it shows the reloaded row and is read below.
            QTest::mouseClick(card.btnOK(), Qt::LeftButton);
            if (!card.isVisible())
                return; // saved and closed
            shownName = card.edtName->text();
            shownEmail = card.edtEmail->text();
            editingAfterAnswer = list.isEditing();
            // OK on the reloaded row closes the card
            QTest::mouseClick(card.btnOK(), Qt::LeftButton);
        });
        modals.then([&](QWidget* w) {
            auto& box = as<TMessageFormEx>(w);
            EXPECT_THAT(box.message().toStdString(), testing::HasSubstr("Other"));
            QTest::mouseClick(box.button(c.answer), Qt::LeftButton);
        });
        f.EditRecord();
        EXPECT_TRUE(modals.unexpected.isEmpty()) << modals.seen.join(u'\n').toStdString();
        // Two windows, the card and one question: the second OK, on the reloaded row, must not ask
        // again.
        EXPECT_EQ(modals.seen.size(), 2) << modals.seen.join(u'\n').toStdString();
        // The other connection's name is expected after both answers. The user changed the e-mail
        // alone, so keeping his version overwrites the e-mail and leaves the name he never
        // touched.
        EXPECT_EQ(text(QStringLiteral("select Name") + where), renamed);
        EXPECT_EQ(text(QStringLiteral("select EMailAddress") + where), QString::fromLatin1(c.email));
        if (c.answer == mbNo) {
            EXPECT_EQ(shownName, renamed) << "the card shows the reloaded row";
            EXPECT_EQ(shownEmail, QString::fromLatin1(c.emailBefore));
            EXPECT_TRUE(editingAfterAnswer) << "and OK works on it";
        }
        // The list must be out of editing and on the same company, otherwise the values compared
        // below would be those of another row.
        EXPECT_EQ(list.state(), DataSet::State::Browse);
        ASSERT_EQ(list.fieldByName(QStringLiteral("id")).asInteger(), c.id);
        EXPECT_EQ(list.fieldByName(QStringLiteral("Name")).asString(), renamed);
        EXPECT_EQ(list.fieldByName(QStringLiteral("EMailAddress")).asString(), QString::fromLatin1(c.email));
        EXPECT_THAT(f.wpDetail()->caption().toStdString(), testing::HasSubstr(c.renamed));
    }
}

// Another program connection deletes Alpha while its card is open: the save
// is refused once, the card closes by itself and the list drops the row.
TEST_F(CompanyCard, ACompanyDeletedByAnotherUserClosesItsCardAndLeavesTheList)
{
    login(5, true);
    TfmCompany& f = open();
    ClientDataSet& list = dmMain->cdCompany();
    ASSERT_TRUE(list.locate(QStringLiteral("id"), 100));
    Connection other;
    other.open(m_db.connectionString());
    ModalQueue modals;
    // A guarded pointer, because the card is looked at again after it has closed.
    QPointer<QWidget> card;
    modals.then([&](QWidget* w) {
        card = w;
        auto& edit = as<TfrmCompanyEdit>(w);
        // The right refers to the company, so it is deleted first.
        other.execute(QStringLiteral("delete from cm_admCompanyRight where Subj_id = 100"));
        other.execute(QStringLiteral("delete from cm_Company where id = 100"));
        type(edit.edtName, QStringLiteral("Alpha again"));
        QTest::mouseClick(edit.btnOK(), Qt::LeftButton);
    });
    QString refusal;
    modals.then([&](QWidget* w) {
        auto& box = as<TMessageFormEx>(w);
        refusal = box.message();
        QTest::mouseClick(box.button(mbOK), Qt::LeftButton);
    });
    f.EditRecord(); // returns once the card has closed
    EXPECT_THAT(refusal.toStdString(), testing::HasSubstr("deleted by another user"));
    EXPECT_TRUE(modals.unexpected.isEmpty()) << modals.seen.join(u'\n').toStdString();
    // Closing hides the card without deleting it, so its visibility can be asked for.
    ASSERT_FALSE(card.isNull());
    EXPECT_FALSE(card->isVisible());
    // The new name is searched too: a refused update must not turn into an insert of a second
    // "Alpha again".
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_Company where id = 100 or Name = 'Alpha again'")), 0);
    EXPECT_EQ(list.state(), DataSet::State::Browse);
    EXPECT_FALSE(list.locate(QStringLiteral("id"), 100)) << "the list no longer shows it";
    EXPECT_FALSE(f.wpDetail()->caption().contains(QStringLiteral("Alpha")));
}

// A failure between the company's row and what is saved with it (its
// rights, the copy of its phone; a full disk, a lost connection, a kill)
// leaves none of them; the next OK saves all, once.
TEST_F(CompanyCard, ACompanyItsRightsAndItsPhonesAreSavedWholeOrNotAtAll)
{
    // User 15 has to receive a right on the company he creates, so saving writes three tables: the
    // company, its rights and its phones.
    login(15, false);
    TfmCompany& f = open();
    for (const QString& refused : {QStringLiteral("cm_admCompanyRight"), QStringLiteral("cm_CompanyPhone")}) {
        SCOPED_TRACE(refused.toStdString());
        // Each round uses its own name, so the company saved in the first round is not counted in
        // the second.
        const QString name = QStringLiteral("Whole ") + refused;
        const QString saved = QStringLiteral("select count(*) from cm_Company where Name = '%1'").arg(name);
        const QString rights = QStringLiteral("select count(*) from cm_admCompanyRight");
        const QString phones = QStringLiteral("select count(*) from cm_CompanyPhone");
        // The rights table already has rows from SetUp() and from the round before, so the tests
        // compare with these counts and not with zero.
        const int rightsBefore = count(rights);
        const int phonesBefore = count(phones);
        // Inserts into one table are made to fail: first the rights, then the phones. The save
        // thus breaks at two different points after it has begun.
        refuseInserts(refused, true);
        ModalQueue modals;
        // Starting at -1 keeps a handler that never ran from looking like a count of 0.
        int companiesAfterFailure = -1;
        int rightsAfterFailure = -1;
        int phonesAfterFailure = -1;
        modals.then([&](QWidget* w) {
            auto& card = as<TfrmCompanyEdit>(w);
            type(card.edtName, name);
            type(card.edtPhone[0], QStringLiteral("+7 (495) 123-45-67"));
            QTest::mouseClick(card.btnOK(), Qt::LeftButton); // refused: the error box, the card stays
            // Counted between the two clicks, with the card still open. This is the moment when a
            // half-saved company would show.
            companiesAfterFailure = count(saved);
            rightsAfterFailure = count(rights);
            phonesAfterFailure = count(phones);
            // The cause is removed while the card is open, so the second OK repeats the same save
            // with the same input.
            refuseInserts(refused, false);
            QTest::mouseClick(card.btnOK(), Qt::LeftButton);
        });
        QString error;
        modals.then([&](QWidget* w) {
            error = as<TMessageFormEx>(w).message();
            static_cast<QDialog*>(w)->reject();
        });
        f.AddRecord();
        EXPECT_TRUE(modals.unexpected.isEmpty()) << modals.seen.join(u'\n').toStdString();
        EXPECT_THAT(error.toStdString(), testing::HasSubstr("disk full"));
        EXPECT_EQ(companiesAfterFailure, 0) << "no company without what belongs to it";
        EXPECT_EQ(rightsAfterFailure, rightsBefore);
        EXPECT_EQ(phonesAfterFailure, phonesBefore);
        ASSERT_EQ(count(saved), 1) << "saved once, no duplicate";
        const qint64 id = scalar(QStringLiteral("select id from cm_Company where Name = '%1'").arg(name)).toLongLong();
        // Exactly one entry, for user 15: the failed first attempt must not have left another.
        EXPECT_EQ(rightsRows(QStringLiteral("cm_admCompanyRight"), id), QStringList{QStringLiteral("c15:1/1")});
        EXPECT_EQ(text(QStringLiteral("select OptimizedPhone from cm_CompanyPhone where Company_id = %1").arg(id)),
                  QStringLiteral("74951234567"));
        EXPECT_EQ(count(phones), phonesBefore + 1);
    }
}

// Two additional fields of companies: a comment Alpha has a value of, and a
// note nobody has written yet.
class CompanyCardValues : public CompanyCard
{
protected:
    // The base class comes first, since its tables and companies are used here. The login is done
    // here too, so the tests of this class open the section straight away.
    void SetUp() override
    {
        CompanyCard::SetUp();
        exec("insert into cm_AddInfoType (id, Name, Code, DataType, FieldDataType, XPos, YPos, IsDefault) values "
             "(501, 'Комментарий', 'Comment', 1, 1, 1, 1, 1), (502, 'Заметка', 'Note', 1, 1, 1, 2, 1)");
        // Comment has a stored row and Note has none. The tests need both: a value that gets
        // updated and a value that gets inserted.
        exec("insert into cm_CompanyInfo (Subj_id, InfoType_id, StringValue) values (100, 501, 'P1 первый')");
        SchemaInstaller::moveIdentitiesPastRows(db());
        login(5, true);
        other.open(m_db.connectionString());
    }
    // Finds the editor by the code of the field and not by its caption. The result is null if the
    // field's control is not a line edit.
    QLineEdit* valueEditor(TfrmCompanyEdit& card, const char* code)
    {
        return qobject_cast<QLineEdit*>(card.AddInfoFrame()->GetFieldControl(QString::fromLatin1(code)));
    }
    QString value(int type, qint64 company = 100)
    {
        return text(QStringLiteral("select StringValue from cm_CompanyInfo where Subj_id = %1 and InfoType_id = %2")
                        .arg(company)
                        .arg(type));
    }
    QString phone(qint64 company = 100)
    {
        return text(QStringLiteral("select Phone1 from cm_Company where id = %1").arg(company));
    }
    Connection other; // the second program instance
};

// Another instance changes Alpha's comment (and in one case its name) while
// this one has the card open and changes only the phone: the comment the user
// never touched is not written, also when he keeps his version of the row.
TEST_F(CompanyCardValues, AValueTheUserDidNotChangeIsNeverWritten)
{
    struct Case
    {
        const char* name;
        bool renameToo; // the company's row changed as well: the record's question, answered Yes
    };
    for (const Case& c : {Case{"the row unchanged", false}, Case{"the row changed, his version kept", true}}) {
        SCOPED_TRACE(c.name);
        // The round before left the other instance's text in the comment, so each round starts by
        // putting the first value back.
        other.execute(QStringLiteral("update cm_CompanyInfo set StringValue = 'P1 первый' where Subj_id = 100"));
        // The section is created in the first round and reused in the second.
        TfmCompany& f = frame ? *frame : open();
        ASSERT_TRUE(dmMain->cdCompany().locate(QStringLiteral("id"), 100));
        ModalQueue modals;
        QString shown;
        modals.then([&](QWidget* w) {
            auto& card = as<TfrmCompanyEdit>(w);
            // Read before the other instance writes, to prove that the card held the old comment
            // when OK was clicked.
            shown = valueEditor(card, "Comment")->text();
            other.execute(QStringLiteral("update cm_CompanyInfo set StringValue = 'From page P1' where Subj_id = 100 "
                                         "and InfoType_id = 501"));
            if (c.renameToo)
                other.execute(QStringLiteral("update cm_Company set Name = 'Alpha (P1)' where id = 100"));
            type(card.edtPhone[0], QStringLiteral("+1 555 0199"));
            QTest::mouseClick(card.btnOK(), Qt::LeftButton);
        });
        // A question is expected only when the company's row changed as well. In the other round
        // the comment alone differs and this user left it alone, so a message box there would land
        // in unexpected.
        if (c.renameToo)
            modals.then([&](QWidget* w) { QTest::mouseClick(as<TMessageFormEx>(w).button(mbYes), Qt::LeftButton); });
        f.EditRecord();
        EXPECT_TRUE(modals.unexpected.isEmpty()) << modals.seen.join(u'\n').toStdString();
        EXPECT_EQ(shown, QStringLiteral("P1 первый"));
        EXPECT_EQ(phone(), QStringLiteral("+1 555 0199"));
        EXPECT_EQ(value(501), QStringLiteral("From page P1")) << "the other's value stays";
        EXPECT_EQ(count(QStringLiteral("select count(*) from cm_CompanyInfo where Subj_id = 100")), 1)
            << "no row for the note left empty";
    }
}

// Both instances write the same value: one changed it meanwhile (a row
// that existed), or inserted it first (a row read as absent). This user is
// asked; going back to editing saves nothing of the card, keeps what he
// typed, and his OK then saves the row and the value together.
TEST_F(CompanyCardValues, AValueChangedOrInsertedMeanwhileIsAskedAboutAndNothingIsHalfSaved)
{
    struct Case
    {
        const char* name;
        qint64 company;
        // 501 is the comment Alpha already has, 502 the note for which Beta has no row yet.
        int type;
        const char* otherWrite;
        const char* phoneBefore;
    };
    exec("update cm_Company set Phone1 = '+1 555 0101' where id = 101");
    const Case cases[] = {
        {"changed meanwhile", 100, 501,
         "update cm_CompanyInfo set StringValue = 'From page P1' where Subj_id = 100 and InfoType_id = 501",
         "+1 555 0100"},
        {"inserted meanwhile", 101, 502,
         "insert into cm_CompanyInfo (Subj_id, InfoType_id, StringValue) values (101, 502, 'From page P1')",
         "+1 555 0101"},
    };
    TfmCompany& f = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(dmMain->cdCompany().locate(QStringLiteral("id"), c.company));
        const char* code = c.type == 501 ? "Comment" : "Note";
        ModalQueue modals;
        QString keptText, storedAfterCancel, phoneAfterCancel, question;
        int rowsAfterCancel = -1;
        bool openAfterCancel = false;
        modals.then([&](QWidget* w) {
            auto& card = as<TfrmCompanyEdit>(w);
            // The card has read its values by now, so it still believes the old comment, or that
            // there is no note.
            other.execute(QString::fromUtf8(c.otherWrite));
            type(valueEditor(card, code), QStringLiteral("Mine"));
            type(card.edtPhone[0], QStringLiteral("+1 555 0199"));
            QTest::mouseClick(card.btnOK(), Qt::LeftButton); // asked: Cancel
            // What follows is read after the first OK was cancelled and before the second one, so
            // it shows whether anything of the card had already been written.
            openAfterCancel = card.isVisible();
            keptText = valueEditor(card, code)->text();
            storedAfterCancel = value(c.type, c.company);
            phoneAfterCancel = phone(c.company);
            rowsAfterCancel = count(QStringLiteral("select count(*) from cm_CompanyInfo where Subj_id = %1 and "
                                                   "InfoType_id = %2")
                                        .arg(c.company)
                                        .arg(c.type));
            // The question comes again because the stored value still differs from what the card
            // had read; cancelling has not accepted it.
            QTest::mouseClick(card.btnOK(), Qt::LeftButton); // asked again: Yes
        });
        modals.then([&](QWidget* w) {
            auto& box = as<TMessageFormEx>(w);
            question = box.message();
            QTest::mouseClick(box.button(mbCancel), Qt::LeftButton);
        });
        modals.then([&](QWidget* w) { QTest::mouseClick(as<TMessageFormEx>(w).button(mbYes), Qt::LeftButton); });
        f.EditRecord();
        EXPECT_TRUE(modals.unexpected.isEmpty()) << modals.seen.join(u'\n').toStdString();
        // The card and the same question twice, once for each OK.
        EXPECT_EQ(modals.seen.size(), 3) << modals.seen.join(u'\n').toStdString();
        EXPECT_THAT(question.toStdString(), testing::HasSubstr("after you opened"));
        EXPECT_TRUE(openAfterCancel) << "the card stays open";
        EXPECT_EQ(keptText, QStringLiteral("Mine")) << "with what he typed";
        EXPECT_EQ(storedAfterCancel, QStringLiteral("From page P1"));
        EXPECT_EQ(phoneAfterCancel, QString::fromLatin1(c.phoneBefore)) << "nothing of the card half-saved";
        // The one row is the other instance's. A second row would mean that the cancelled save had
        // inserted its own.
        EXPECT_EQ(rowsAfterCancel, 1);
        EXPECT_EQ(value(c.type, c.company), QStringLiteral("Mine")) << "his version, kept on the second OK";
        EXPECT_EQ(phone(c.company), QStringLiteral("+1 555 0199"));
        // Also one row after the save: where the other instance inserted first, its row takes this
        // user's text and no second row is added.
        EXPECT_EQ(count(QStringLiteral("select count(*) from cm_CompanyInfo where Subj_id = %1").arg(c.company)), 1);
    }
}

// Answering No takes what the other instance stored: the card shows it and
// the phone as stored; OK then writes nothing over it.
TEST_F(CompanyCardValues, ReloadingAfterTheQuestionShowsTheStoredValue)
{
    TfmCompany& f = open();
    ASSERT_TRUE(dmMain->cdCompany().locate(QStringLiteral("id"), 100));
    ModalQueue modals;
    QString shownValue, shownPhone;
    modals.then([&](QWidget* w) {
        auto& card = as<TfrmCompanyEdit>(w);
        other.execute(QStringLiteral("update cm_CompanyInfo set StringValue = 'From page P1' where Subj_id = 100"));
        type(valueEditor(card, "Comment"), QStringLiteral("Mine"));
        type(card.edtPhone[0], QStringLiteral("+1 555 0199"));
        QTest::mouseClick(card.btnOK(), Qt::LeftButton); // asked: No
        shownValue = valueEditor(card, "Comment")->text();
        shownPhone = card.edtPhone[0]->text();
        // No handler is queued for this click, so a question asked again after the reload would be
        // reported as unexpected.
        QTest::mouseClick(card.btnOK(), Qt::LeftButton);
    });
    modals.then([&](QWidget* w) { QTest::mouseClick(as<TMessageFormEx>(w).button(mbNo), Qt::LeftButton); });
    f.EditRecord();
    EXPECT_TRUE(modals.unexpected.isEmpty()) << modals.seen.join(u'\n').toStdString();
    EXPECT_EQ(shownValue, QStringLiteral("From page P1"));
    // The typed phone is given up together with the comment: No reloads the whole card, not just
    // the value that was asked about.
    EXPECT_EQ(shownPhone, QStringLiteral("+1 555 0100"));
    EXPECT_EQ(value(501), QStringLiteral("From page P1"));
    EXPECT_EQ(phone(), QStringLiteral("+1 555 0100"));
}

// Another instance changes a company's first phone (the row and its phone
// list, as its card does) while this one has the card open; this user changes
// the code, and in one case a second phone, and keeps his version. The phone
// list holds what is stored plus what this card changed: the number it read
// and left alone is not written back, and a call from it finds nobody.
TEST_F(CompanyCardValues, APhoneTheCardLeftAloneIsNotMirroredBack)
{
    struct Case
    {
        const char* name;
        qint64 company;
        const char* secondPhone; // typed into phone 2, or null
        QStringList phones;      // the company's phone list afterwards
    };
    const Case cases[] = {
        {"only the code changed", 100, nullptr, {QStringLiteral("333")}},
        {"a second phone added", 101, "+1 555 0222", {QStringLiteral("333"), QStringLiteral("+1 555 0222")}},
    };
    exec("update cm_Company set Phone1 = '+7 495 000-00-03' where id in (100, 101)");
    // SetUp() fills no phone list, so the rows that match the first phone are written here, with
    // the digits alone in OptimizedPhone as the card stores them.
    exec("insert into cm_CompanyPhone (Company_id, Phone, OptimizedPhone) values "
         "(100, '+7 495 000-00-03', '74950000003'), (101, '+7 495 000-00-03', '74950000003')");
    TfmCompany& f = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(dmMain->cdCompany().locate(QStringLiteral("id"), c.company));
        ModalQueue modals;
        modals.then([&](QWidget* w) {
            auto& card = as<TfrmCompanyEdit>(w);
            other.execute(QStringLiteral("update cm_Company set Phone1 = '333', RecordModifier_id = 16, "
                                         "EditDate = '2030-01-01 10:00:00' where id = %1")
                              .arg(c.company));
            // The other instance changes the phone in both tables. From here on the number in the
            // open card is out of date in both.
            other.execute(QStringLiteral("update cm_CompanyPhone set Phone = '333', OptimizedPhone = '333' "
                                         "where Company_id = %1")
                              .arg(c.company));
            // The code is what this user changes in both rounds, for example K-100, so there is
            // something to save and the question about the changed row comes up.
            type(card.edtCode, QStringLiteral("K-%1").arg(c.company));
            if (c.secondPhone)
                type(card.edtPhone[1], QString::fromLatin1(c.secondPhone));
            QTest::mouseClick(card.btnOK(), Qt::LeftButton);
        });
        modals.then([&](QWidget* w) { QTest::mouseClick(as<TMessageFormEx>(w).button(mbYes), Qt::LeftButton); });
        f.EditRecord();
        EXPECT_TRUE(modals.unexpected.isEmpty()) << modals.seen.join(u'\n').toStdString();
        EXPECT_EQ(modals.seen.size(), 2) << "the changed-meanwhile question was asked";
        // Yes keeps his version, but the first phone was not part of his change, so the newly
        // stored 333 stays.
        EXPECT_EQ(phone(c.company), QStringLiteral("333"));
        EXPECT_EQ(text(QStringLiteral("select Code from cm_Company where id = %1").arg(c.company)),
                  QStringLiteral("K-%1").arg(c.company));
        QStringList phones;
        // Read in the order of the ids: the row that existed comes first and the second phone,
        // added by the save, after it.
        QSqlQuery rows(db().database());
        ASSERT_TRUE(rows.exec(QStringLiteral("select Phone from cm_CompanyPhone where Company_id = %1 order by id")
                                  .arg(c.company)));
        while (rows.next())
            phones << rows.value(0).toString();
        EXPECT_EQ(phones, c.phones);
        // Looks the old number up the way an incoming call does. The result need not be empty,
        // because in the first round company 101 still has that number, so each row is compared
        // with the company just edited.
        SqlQuery callers(&db());
        ASSERT_TRUE(dmCallCenter->PrepareSubjectsByPhone(callers, TdmCallCenter::Company, QStringLiteral("+7 495 000-00-03")));
        callers.open();
        for (callers.first(); !callers.eof(); callers.next())
            EXPECT_NE(callers.fieldByName(QStringLiteral("id")).asInteger(), c.company)
                << "a call from the old number is not matched to the company";
    }
}

// The full name follows the name until the user gives it himself, with the
// keyboard or with the mouse alone; then a new name leaves it as he gave it.
TEST_F(CompanyCard, AFullNameGivenWithTheKeyboardOrTheMouseNoLongerFollowsTheName)
{
    login(5, true);
    // Equal names are the condition for following, so all three companies start with the full name
    // the same as the name.
    exec("update cm_Company set FullName = Name where id in (100, 101, 102)");
    struct Case
    {
        const char* name;
        qint64 company;
        std::function<void(QLineEdit*)> give; // the user's own full name into the box
        const char* fullName;                 // stored afterwards
    };
    const Case cases[] = {
        {"untouched: it follows", 100, [](QLineEdit*) {}, "Renamed"},
        {"typed", 101, [](QLineEdit* box) { type(box, QStringLiteral("Typed Ltd")); }, "Typed Ltd"},
        {"pasted with the mouse", 102,
         [](QLineEdit* box) { EXPECT_TRUE(pasteWithTheMouse(box, QStringLiteral("Pasted Ltd"))); },
         "Pasted Ltd"},
    };
    TfmCompany& f = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(dmMain->cdCompany().locate(QStringLiteral("id"), c.company));
        ModalQueue modals;
        modals.then([&](QWidget* w) {
            auto& card = as<TfrmCompanyEdit>(w);
            EXPECT_TRUE(card.FullNameFollowsName());
            // The full name is given before the name is typed, since the typing that follows shows
            // whether it still follows.
            c.give(card.edtFullName);
            type(card.edtName, QStringLiteral("Renamed"));
            QTest::mouseClick(card.btnOK(), Qt::LeftButton);
        });
        f.EditRecord();
        EXPECT_TRUE(modals.unexpected.isEmpty()) << modals.seen.join(u'\n').toStdString();
        // The markers are filled one after the other, first the column, then the id, so one text
        // serves both queries.
        const QString stored = QStringLiteral("select %1 from cm_Company where id = %2");
        EXPECT_EQ(text(stored.arg(QStringLiteral("Name")).arg(c.company)), QStringLiteral("Renamed"));
        EXPECT_EQ(text(stored.arg(QStringLiteral("FullName")).arg(c.company)), QString::fromLatin1(c.fullName));
    }
}

TEST_F(CompanyCard, ANewCompanyInAStaticGroupIsOfferedTheGroup)
{
    login(5, true);
    const qint64 root = scalar(QStringLiteral("select id from cm_CompanyGroup where IsRoot = 1")).toLongLong();
    // A plain group below the root, with IsFiltered 0: its members are rows in cm_CompanyInGroup,
    // which a new company can be added to.
    exec(QStringLiteral("insert into cm_CompanyGroup (Name, parent_id, IsRoot, IsPrivate, IsFiltered) values "
                        "('Clients', %1, 0, 0, 0)").arg(root));
    const qint64 clients = scalar(QStringLiteral("select id from cm_CompanyGroup where Name = 'Clients'")).toLongLong();
    TfmCompany& f = open();
    // The group must be the current one before AddRecord(), as the question is about the group the
    // user stands in.
    f.Groups()->LocateId(clients);
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        ModalQueue modals;
        const QString name = yes ? QStringLiteral("Joins") : QStringLiteral("Stays out");
        QString question;
        modals.then([&](QWidget* w) {
            auto& card = as<TfrmCompanyEdit>(w);
            type(card.edtName, name);
            card.btnOK()->click();
        });
        modals.then([&](QWidget* w) {
            question = as<TMessageFormEx>(w).message();
            // The default button is the Yes of this question. Rejecting the box stands for No, and
            // the company is saved either way but stays out of the group.
            if (yes)
                as<TMessageFormEx>(w).defaultButton()->click();
            else
                static_cast<QDialog*>(w)->reject();
        });
        f.AddRecord();
        EXPECT_TRUE(modals.unexpected.isEmpty()) << modals.seen.join(u'\n').toStdString();
        EXPECT_THAT(question.toStdString(), testing::HasSubstr(name.toStdString()));
        EXPECT_THAT(question.toStdString(), testing::HasSubstr("Clients"));
        // Joins the membership with the company by name, so it counts this round's company in this
        // group and nothing else.
        EXPECT_EQ(count(QStringLiteral("select count(*) from cm_CompanyInGroup m join cm_Company c on c.id = "
                                       "m.Company_id where c.Name = '%1' and m.CompanyGroup_id = %2")
                            .arg(name)
                            .arg(clients)),
                  yes ? 1 : 0);
    }
}

TEST_F(CompanyCard, LinksOpenOnlyAsMailOrWebAddresses)
{
    login(5, true);
    TfmCompany& f = open();
    // The card is used without being shown; its editors can be filled and clicked all the same.
    TfrmCompanyEdit* card = f.CompanyCard();
    QList<QUrl> opened;
    // Replaces the real opener, so no browser or mail program starts and the test can read which
    // addresses were asked for.
    TfrmCompanyEdit::SetLinkOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    const struct
    {
        bool email;
        const char* text;
        const char* url; // empty: refused
    } cases[] = {
        {true, "info@acme.example", "mailto:info@acme.example"},
        {true, "no-at-sign", ""},
        {false, "www.acme.example", "http://www.acme.example"},
        {false, "https://acme.example/a", "https://acme.example/a"},
        {false, "javascript:alert(1)", ""},
        {false, "file:///etc/passwd", ""},
        {false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QLineEdit* edit = c.email ? card->edtEmail : card->edtwww;
        edit->setText(QString::fromLatin1(c.text));
        // LinkOf() only works out the address, with the rules depending on the editor: the e-mail
        // box gives mailto links, the web box gives web pages.
        const QUrl url = card->LinkOf(edit);
        // An empty expected text means that no link is wanted, and its first character is then the
        // terminating zero.
        if (*c.url) {
            EXPECT_EQ(url.toString(), QString::fromLatin1(c.url));
        } else if (url.isValid()) {
            // whatever the text, only a web page of that name could open
            EXPECT_EQ(url.scheme(), QStringLiteral("http"));
            EXPECT_FALSE(url.host().isEmpty());
        }
    }
    // Ctrl+click opens, a plain click does not
    card->edtEmail->setText(QStringLiteral("info@acme.example"));
    // Starts the click part with an empty list, so what is recorded below comes from the two
    // clicks alone.
    opened.clear();
    QTest::mouseClick(card->edtEmail, Qt::LeftButton);
    EXPECT_TRUE(opened.isEmpty());
    QTest::mouseClick(card->edtEmail, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("mailto:info@acme.example"))});
    // The opener is static and its lambda refers to a local list, so it must not stay installed
    // after this test.
    TfrmCompanyEdit::SetLinkOpener(nullptr);
}

// ---- the contact check, for the contact card

TEST_F(CompanyCard, TheContactCheckFindsByNameEmailAndPhoneAndMasksUnreadableContacts)
{
    options.name = options.email = options.phone = true;
    // Contact 16 gets its values in the second phone and the second e-mail column, to show that
    // more than the first columns are searched. Quote, semicolon and percent must again count as
    // plain characters.
    exec("update cm_Contact set Phone2 = '12-34', EMailAddress2 = 'o''k;%@example.org' where id = 16");
    // User 15 may read contact 17. Contact 16 gets no right here and is expected to come out
    // masked.
    exec("insert into cm_admContactRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) values (17, 15, null, 1, 1)");
    login(15, false);
    const struct
    {
        const char* what;
        // The braces fill the name, the list of e-mails and the list of phones. The place in a
        // list need not match the column: 12-34 is given as the fourth phone and found in Phone2.
        TContactCheckValues values;
        QList<qint64> expected; // ids; readable ones positive, masked ones negative
    } cases[] = {
        {"a name, any case", {QStringLiteral("thi"), {}, {}}, {17}},
        {"an unreadable contact is listed masked", {QStringLiteral("other"), {}, {}}, {-16}},
        {"an e-mail in the second address, by equality",
         {{}, {QString(), QStringLiteral("o'k;%@example.org")}, {}},
         {-16}},
        {"an e-mail is no pattern", {{}, {QStringLiteral("%@example.org")}, {}}, {}},
        {"a phone in any column", {{}, {}, {QString(), QString(), QString(), QStringLiteral("12-34")}}, {-16}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(dmChecker->FindContactDuplicates(c.values, TCheckCriteria::Contacts()));
        QList<qint64> ids;
        SqlQuery& q = dmChecker->qrCheckContact();
        for (q.first(); !q.eof(); q.next()) {
            const qint64 id = q.fieldByName(QStringLiteral("ID")).asInteger();
            const bool readable = q.fieldByName(QStringLiteral("AccessRights")).asString() == QLatin1String("1");
            // The sign carries the access right, so one list of numbers checks both the contact
            // found and whether it was masked: -16 is contact 16 without read access.
            ids << (readable ? id : -id);
            if (!readable) {
                EXPECT_TRUE(q.fieldByName(QStringLiteral("EMailAddress1")).isNull());
            }
        }
        // Compared without sorting, as no case expects more than one contact.
        EXPECT_EQ(ids, c.expected);
    }
    // All three checks are on but nothing is typed, so there is nothing to search for and the call
    // answers false, as the company check does.
    EXPECT_FALSE(dmChecker->FindContactDuplicates({}, TCheckCriteria::Contacts()));
}

} // namespace
} // namespace vcrm::test
