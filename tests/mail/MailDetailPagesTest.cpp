// The e-mail pages of other sections (the messages linked to a contact, a
// company or a project) and the E-mail section's detail pages, on a real
// database: who sees which linked message, linking picked records to a
// message, reading only while a page is the active one, the rights page's
// write right, and the order the user keeps.
#include "support/TempDatabase.h"
#include "MailFixture.h"

#include "controls/TWebPageControl.h"
#include "controls/TWebStyleButton.h"
#include "controls/TWebTabSheet.h"
#include "core/PageControlLayout.h"
#include "core/SectionOpeners.h"
#include "core/SystemSettings.h"
#include "core/services/IMainWindow.h"
#include "documents/TfmDocumentIn.h"
#include "forms/TfmSubjectRights.h"
#include "framework/templates/DetailPageRegistry.h"
#include "framework/templates/TDetailsPanel.h"
#include "framework/templates/TfmInnerTemplate.h"
#include "mail/EmailDetailPages.h"
#include "mail/MailModule.h"
#include "mail/MessageEditorOpening.h"
#include "mail/TfmEmailContent.h"
#include "mail/TfmLinkedMessage.h"
#include "mail/TfmMessageDetail.h"
#include "mail/TfmMessageLinks.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/MemTable.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/SchemaInstaller.h"
#include "platform/grid/DataGrid.h"
#include "platform/store/Registry.h"
#include "support/TempDir.h"

#include <QTest>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTextEdit>
#include <QMenu>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

namespace vcrm::test {
namespace {

// The main window as the pages see it: what they asked it to open.
class RecordingWindow : public IMainWindow
{
public:
    QWidget* Window() override { return nullptr; }
    const TSystemSettings& SystemSettings() const override { return m_settings; }
    bool OpenSection(const QString& button, const TSectionRequest& request) override
    {
        opened << QStringLiteral("%1 %2%3").arg(button).arg(request.id).arg(request.address);
        return true;
    }
    bool OpenContacts(int contactId, int page) override
    {
        opened << QStringLiteral("contact %1 page %2").arg(contactId).arg(page);
        return true;
    }
    void SetStatusText(const QString&) override {}
    void SetStatusProgress(int, int) override {}

    QStringList opened;

private:
    TSystemSettings m_settings;
};

// How often each watched dataset was opened.
class OpenCounter
{
public:
    void watch(DataSet* data)
    {
        ASSERT_NE(data, nullptr);
        m_active[data] = data->isActive();
        QObject::connect(data, &DataSet::stateChanged, data, [this, data] {
            const bool active = data->isActive();
            if (active && !m_active[data])
                ++m_opens[data];
            m_active[data] = active;
        });
    }
    int opens(DataSet* data) const
    {
        const auto it = m_opens.find(data);
        return it == m_opens.end() ? 0 : it->second;
    }
    int total() const
    {
        int sum = 0;
        for (const auto& [data, count] : m_opens)
            sum += count;
        return sum;
    }

private:
    std::map<DataSet*, bool> m_active;
    std::map<DataSet*, int> m_opens;
};

// The E-mail section as its detail pages see it: a message list on the
// inner template with the section's details panel.
class EmailHost : public TfmInnerTemplate
{
public:
    EmailHost(QWidget* owner, DataSet* messages) : TfmInnerTemplate(owner, QStringLiteral("fmEmail"))
    {
        dsMain()->setDataSet(messages);
        CreateDetailsPanel(9);
    }
};

// Messages of the rights fixture's users (15 User in group 7, 16 Other):
//   m1 User's own, readable by him; m2 Other's, readable by User through group 7;
//   m3 Other's, readable by Other only; m4 User's forwarded one (mark 5).
class MailDetailPages : public MailFixture
{
protected:
    void SetUp() override
    {
        MailFixture::SetUp();
        loadProgramDictionary();
        Registry::setDefaultFileName(dir.filePath(QStringLiteral("registry.ini")));
        RegisterMailModule();
        // other tests of the process may have cleared the registry
        RegisterLinkedMessagePages();
        RegisterEmailDetailPages();
        SetMessageEditorHook([this](qint64 id, qint64 tmpl, bool browse, bool modal, int mode) {
            editorCalls << QStringLiteral("%1 %2 %3 %4 %5").arg(id).arg(tmpl).arg(browse).arg(modal).arg(mode);
        });
        SetMainWindow(&window);
        inbox = systemGroup(MailGroupInbox);
        m1 = message(15, 0, "Offer", {15});
        m2 = message(16, 1, "Invoice", {});
        grant(m2, QVariant(), 7);
        m3 = message(16, 1, "Private", {16});
        m4 = message(15, 5, "Forwarded", {15});
        exec("update cm_Contact set Company_id = 100, AccountManager_id = 16 where id = 20");
        pages.resize(900, 500);
    }
    void TearDown() override
    {
        host.reset();
        SetMainWindow(nullptr);
        InstallMessageEditor();
        Registry::setDefaultFileName(QString());
        MailFixture::TearDown();
    }

    qint64 message(int owner, int mark, const char* subject, const QList<int>& readers)
    {
        const qint64 id = insert(QStringLiteral("insert into cm_MailMessage (group_id, owner_id, mark, messagetype, "
                                                "messagesubject, sendername, senderaddress, priority, files) "
                                                "values (?, ?, ?, 462, ?, 'Eve', 'eve@example.net', 3, 0)"),
                                 {inbox, owner, mark, QString::fromLatin1(subject)});
        for (int reader : readers)
            grant(id, reader, QVariant());
        return id;
    }
    void link(const char* table, qint64 subject, qint64 message)
    {
        insert(QStringLiteral("insert into %1 (Subj_id, Message_id) values (?, ?)").arg(QLatin1String(table)),
               {subject, message});
    }
    // The registered page Key of a section, made on a sheet of its own.
    IDetailPage* page(int section, const char* key)
    {
        for (const TDetailPageFactory& f : RegisteredDetailPages(section))
            if (f.Key == QLatin1String(key)) {
                auto* sheet = new TWebTabSheet(&pages, f.Caption);
                new QVBoxLayout(sheet);
                IDetailPage* made = f.Create(*sheet);
                if (made)
                    sheet->layout()->addWidget(made->Widget());
                return made;
            }
        return nullptr;
    }
    static QList<qint64> ids(DataSet& list, const char* field = "id")
    {
        QList<qint64> all;
        if (!list.isActive())
            return all;
        for (list.first(); !list.eof(); list.next())
            all << list.fieldByName(QString::fromLatin1(field)).asInteger();
        std::sort(all.begin(), all.end());
        return all;
    }
    static QStringList enabled(const QList<QAction*>& items)
    {
        QStringList on;
        for (QAction* item : items)
            if (item->isEnabled())
                on << item->objectName();
        return on;
    }
    // The host section over a list of messages, shown.
    EmailHost& section(const QList<qint64>& messages)
    {
        host.reset();
        list = std::make_unique<MemTable>();
        list->createDataSet({{"id", FieldType::Integer}, {"Name", FieldType::String}});
        list->open();
        for (qint64 id : messages) {
            list->append();
            list->fieldByName(QStringLiteral("id")).setValue(id);
            list->fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("message"));
            list->post();
        }
        list->first();
        host = std::make_unique<EmailHost>(nullptr, list.get());
        host->RecordEditable = true; // the section would let the user change the row
        host->Initialize();
        host->resize(1000, 700);
        host->show();
        return *host;
    }
    TWebTabSheet* activate(const char* key)
    {
        TWebTabSheet* sheet = host->DetailsPanel()->Page(QString::fromLatin1(key));
        if (sheet)
            host->pcDetail()->setActivePage(sheet);
        return sheet;
    }

    TempAppDir dir;
    RecordingWindow window;
    QStringList editorCalls;
    TWebPageControl pages;
    std::unique_ptr<MemTable> list;
    std::unique_ptr<EmailHost> host;
    qint64 inbox = 0, m1 = 0, m2 = 0, m3 = 0, m4 = 0;
};

// ---- the messages linked to a record

TEST_F(MailDetailPages, AContactsMessagesAreTheLinkedOnesTheUserMayReadWhoeverOwnsThem)
{
    for (qint64 m : {m1, m2, m3, m4, m4}) // m4 linked twice
        link("cm_ContactInMessage", 20, m);
    link("cm_CompanyInMessage", 100, m1); // another table: not the contact's
    auto* linked = dynamic_cast<TfmLinkedMessage*>(page(2, "tsEmail"));
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(linked->LinkTable(), QStringLiteral("cm_ContactInMessage"));
    EXPECT_EQ(linked->List()->recordCount(), 0); // nothing read before it is told a record

    linked->LoadMessages(20);
    EXPECT_EQ(ids(*linked->List()), (QList<qint64>{m1, m2, m4, m4}));
    EXPECT_EQ(enabled({linked->miShowMessage(), linked->miGoToMessage()}),
              (QStringList{"miShowMessage", "miGoToMessage"}));

    // the chosen message opens browse-only in the composer, or in the E-mail section
    ASSERT_TRUE(linked->List()->locate(QStringLiteral("id"), m2));
    linked->miShowMessage()->trigger();
    EXPECT_EQ(editorCalls, QStringList{QStringLiteral("%1 0 1 0 0").arg(m2)});
    linked->miGoToMessage()->trigger();
    const TSectionButtonInfo* email = FindSectionButtonByCode(SectionCode::Email);
    ASSERT_NE(email, nullptr);
    EXPECT_EQ(window.opened, QStringList{QStringLiteral("%1 %2").arg(QLatin1String(email->name)).arg(m2)});

    // the other user reads his own private one only
    login(16, false);
    linked->LoadMessages(20);
    EXPECT_EQ(ids(*linked->List()), QList<qint64>{m3});

    // a contact without links: both items off, and a double click opens nothing
    linked->LoadMessages(17);
    EXPECT_EQ(linked->List()->recordCount(), 0);
    EXPECT_TRUE(enabled({linked->miShowMessage(), linked->miGoToMessage()}).isEmpty());
    Q_EMIT linked->Grid()->view()->doubleClicked(QModelIndex());
    EXPECT_EQ(editorCalls.size(), 1);
}

// A linked message another user deleted after the page read its list: the
// double click that shows it says it is gone, opens no composer and reads
// the list again.
TEST_F(MailDetailPages, AMessageDeletedSinceThePageReadItIsSaidGoneAndNotShown)
{
    for (qint64 m : {m1, m2})
        link("cm_ContactInMessage", 20, m);
    auto* linked = dynamic_cast<TfmLinkedMessage*>(page(2, "tsEmail"));
    ASSERT_NE(linked, nullptr);
    linked->parentWidget()->resize(pages.size()); // the sheet, as its page control sizes it
    pages.show();
    linked->LoadMessages(20);
    ASSERT_TRUE(linked->List()->locate(QStringLiteral("id"), m2));
    exec(QStringLiteral("delete from cm_ContactInMessage where Message_id = %1").arg(m2));
    exec(QStringLiteral("delete from cm_admMessageRight where Subj_id = %1").arg(m2));
    exec(QStringLiteral("delete from cm_MailMessage where id = %1").arg(m2));

    MessageBoxRecorder boxes;
    QTreeView* view = linked->Grid()->view();
    int shown = 0; // the row's first shown cell
    while (view->isColumnHidden(shown))
        ++shown;
    const QModelIndex row = view->currentIndex().siblingAtColumn(shown);
    ASSERT_TRUE(row.isValid());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    ASSERT_FALSE(view->visualRect(row).isEmpty());
    // the press a double click begins with, then the double click
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, view->visualRect(row).center());
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, view->visualRect(row).center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(row).center());
    EXPECT_EQ(boxes.texts(), QStringList{TranslateText(QStringLiteral("msgListedRecordDeletedMeanwhile"))});
    EXPECT_TRUE(editorCalls.isEmpty()) << editorCalls.join(u' ').toStdString();
    EXPECT_EQ(ids(*linked->List()), QList<qint64>{m1});
}

TEST_F(MailDetailPages, EachSectionsEmailPageReadsItsOwnLinkTableOnly)
{
    exec("insert into cm_SaleType (id, Name) values (1, 'Deal')");
    exec("insert into cm_Sale (id, Name, SaleType_id, Company_id, StartDate, CloseByDate, CurrencyRate, Amount) "
         "values (50, 'Deal', 1, 100, '2030-01-01 00:00:00', '2030-12-31 00:00:00', 1, 0), "
         "(100, 'Other deal', 1, 101, '2030-01-01 00:00:00', '2030-12-31 00:00:00', 1, 0)");
    SchemaInstaller::moveIdentitiesPastRows(db());
    // the same number 100 is a company, a contact's and a project's id in turn
    exec("update cm_Contact set id = 100 where id = 17");
    link("cm_CompanyInMessage", 100, m1);
    link("cm_ContactInMessage", 100, m2);
    link("cm_SaleInMessage", 50, m4);
    link("cm_SaleInMessage", 100, m2);
    struct Case
    {
        int section;
        qint64 record;
        QList<qint64> listed;
    } cases[] = {{1, 100, {m1}}, {2, 100, {m2}}, {3, 50, {m4}}, {3, 100, {m2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        auto* linked = dynamic_cast<TfmLinkedMessage*>(page(c.section, "tsEmail"));
        ASSERT_NE(linked, nullptr);
        linked->ShowRecord(true, c.record);
        EXPECT_EQ(ids(*linked->List()), c.listed);
    }
}

TEST_F(MailDetailPages, OnlyTheThreeLinkTablesCanBeSet)
{
    auto* linked = dynamic_cast<TfmLinkedMessage*>(page(2, "tsEmail"));
    ASSERT_NE(linked, nullptr);
    linked->SetLinkTable(QStringLiteral("CM_SALEINMESSAGE"));
    EXPECT_EQ(linked->LinkTable(), QStringLiteral("cm_SaleInMessage"));
    for (const char* bad : {"cm_DocumentInMessage", "cm_ContactInMessage x", "", "cm_Contact",
                            "cm_ContactInMessage; delete from cm_Contact"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(linked->SetLinkTable(QString::fromLatin1(bad)), Error);
        EXPECT_THROW(TfmLinkedMessage::Statement(QString::fromLatin1(bad), 1, 15), Error);
        EXPECT_EQ(linked->LinkTable(), QStringLiteral("cm_SaleInMessage"));
    }
}

// ---- the E-mail section's pages

TEST_F(MailDetailPages, ThePagesStandInTheirOrderAndTheUsersOrderIsKept)
{
    RegisterDocumentPages(); // the documents page of a message, from its subsystem
    EmailHost& s = section({m1});
    const QStringList keys = {"tsMessage", "tsCompany", "tsContact", "tsSales", "tsRights", "tsDocuments"};
    QStringList order;
    for (int i = 0; i < s.pcDetail()->pageCount(); ++i)
        order << s.pcDetail()->page(i)->objectName();
    EXPECT_EQ(order, keys);
    EXPECT_EQ(s.pcDetail()->activePage(), s.DetailsPanel()->Page(QStringLiteral("tsMessage")));

    // the user puts the contacts first and hides the rights; the next start keeps it
    s.DetailsPanel()->Page(QStringLiteral("tsContact"))->setPageIndex(0);
    s.DetailsPanel()->Page(QStringLiteral("tsRights"))->setTabVisible(false);
    SavePageControlLayout(*s.pcDetail(), s.DetailsPanel()->LayoutKey());
    EXPECT_TRUE(s.DetailsPanel()->LayoutKey().endsWith(QStringLiteral("\\fmEmail\\Pages")));
    EmailHost& again = section({m1});
    order.clear();
    for (int i = 0; i < again.pcDetail()->pageCount(); ++i)
        order << again.pcDetail()->page(i)->objectName()
                     + (again.pcDetail()->page(i)->tabVisible() ? QString() : QStringLiteral("*"));
    EXPECT_EQ(order, (QStringList{"tsContact", "tsMessage", "tsCompany", "tsSales", "tsRights*", "tsDocuments"}));
    // the first page shown is the user's first
    EXPECT_EQ(again.pcDetail()->activePage(), again.DetailsPanel()->Page(QStringLiteral("tsContact")));
}

TEST_F(MailDetailPages, APageReadsOnlyWhileItIsTheActiveOne)
{
    link("cm_ContactInMessage", 20, m1);
    link("cm_CompanyInMessage", 100, m1);
    link("cm_ContactInMessage", 16, m4);
    link("cm_ContactInMessage", 17, m4);
    EmailHost& s = section({m1, m4});
    auto* message = dynamic_cast<TfmMessageDetail*>(s.DetailsPanel()->Content(QStringLiteral("tsMessage")));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->MessageId(), m1);
    EXPECT_EQ(message->edtSubject()->text(), QStringLiteral("Offer"));

    OpenCounter reads;
    auto* page = message->findChild<SqlQuery*>(QStringLiteral("qrRecipients"));
    reads.watch(page);
    reads.watch(&email().cdCompanyInMessage);
    reads.watch(&email().cdContactInMessage);
    reads.watch(&email().cdSaleInMessage);

    // the message page follows the list; the link pages are not even made
    list->next();
    EXPECT_EQ(message->MessageId(), m4);
    EXPECT_EQ(reads.opens(page), 1);
    EXPECT_EQ(reads.total(), 1);
    EXPECT_EQ(s.DetailsPanel()->Content(QStringLiteral("tsContact")), nullptr);

    // the contacts page reads once when it is shown, and for each message after
    activate("tsContact");
    auto* contacts = dynamic_cast<TfmMessageLinks*>(s.DetailsPanel()->Content(QStringLiteral("tsContact")));
    ASSERT_NE(contacts, nullptr);
    EXPECT_EQ(ids(email().cdContactInMessage, "Subj_id"), (QList<qint64>{16, 17}));
    EXPECT_EQ(reads.opens(&email().cdContactInMessage), 1);
    list->prior();
    EXPECT_EQ(ids(email().cdContactInMessage, "Subj_id"), QList<qint64>{20});
    EXPECT_EQ(reads.opens(&email().cdContactInMessage), 2);
    // the message page, no longer active, keeps what it showed
    EXPECT_EQ(reads.opens(page), 1);
    EXPECT_EQ(message->MessageId(), m4);
    EXPECT_EQ(reads.opens(&email().cdCompanyInMessage) + reads.opens(&email().cdSaleInMessage), 0);

    // back on the message page: read once for the message of now
    activate("tsMessage");
    EXPECT_EQ(message->MessageId(), m1);
    EXPECT_EQ(reads.opens(page), 2);
    EXPECT_EQ(reads.opens(&email().cdContactInMessage), 2);
}

TEST_F(MailDetailPages, TheMessagePageShowsToAndCopyAndWhetherItWasSent)
{
    for (const auto& [type, address] : QList<QPair<int, const char*>>{
             {2, "copy@example.org"}, {1, "a@example.org"}, {3, "blind@example.org"}, {1, "b@example.org"}})
        insert(QStringLiteral("insert into cm_MailMessageRecipient (mailmessage_id, recipttype, emailaddress) "
                              "values (?, ?, ?)"),
               {m1, type, QString::fromLatin1(address)});
    EmailHost& s = section({m1});
    auto* message = dynamic_cast<TfmMessageDetail*>(s.DetailsPanel()->Content(QStringLiteral("tsMessage")));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->edtFrom()->text(), QStringLiteral("Eve  eve@example.net"));
    EXPECT_EQ(message->edtTo()->text(), QStringLiteral("a@example.org;b@example.org;"));
    EXPECT_EQ(message->edtCopy()->text(), QStringLiteral("copy@example.org;"));
    ASSERT_NE(message->Content(), nullptr);
    EXPECT_EQ(message->Content()->MessageId(), m1);
    EXPECT_TRUE(message->Content()->browseMode());

    // the note stands only over a composed message that was read
    struct Case
    {
        int type, mark;
        bool note;
    } cases[] = {{450, 2, true},  {450, 4, true},  {450, 6, true},  {450, 0, false}, {450, 3, false},
                 {450, 5, false}, {462, 2, false}, {875, 4, false}, {462, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1/%2").arg(c.type).arg(c.mark).toStdString());
        exec(QStringLiteral("update cm_MailMessage set messagetype = %1, mark = %2 where id = %3")
                 .arg(c.type)
                 .arg(c.mark)
                 .arg(m1));
        message->ShowRecord(false, m1);
        EXPECT_EQ(message->pnlMessageEx()->isVisibleTo(message), c.note);
    }
    // no message: empty boxes, no note
    message->ShowRecord(false, 0);
    EXPECT_TRUE(message->edtTo()->text().isEmpty());
    EXPECT_TRUE(message->edtFrom()->text().isEmpty());
    EXPECT_FALSE(message->pnlMessageEx()->isVisibleTo(message));
    EXPECT_EQ(message->Content()->MessageId(), 0);
}

// Picks in the open dictionary: the rows of Ids (none: only the current row
// moves to Current), or cancels when Cancel.
struct Pick
{
    const char* name;
    QList<qint64> ids;
    qint64 current;
    bool cancel;
    QList<qint64> linked;
};

// Makes the pick in the dictionary the Add button opens next; `shown` tells
// whether it opened.
void pickWhenShown(const Pick& p, bool& shown)
{
    QTimer::singleShot(0, [&p, &shown] {
        auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        auto* grid = window ? window->findChild<DataGrid*>() : nullptr;
        if (!grid) {
            if (window)
                window->reject();
            return;
        }
        shown = true;
        grid->clearSelection();
        if (p.current)
            grid->locateKey(p.current);
        // the rows are found first: moving the cursor takes the selection away
        QList<QPersistentModelIndex> rows;
        for (qint64 id : p.ids) {
            ASSERT_TRUE(grid->locateKey(id));
            rows << QPersistentModelIndex(grid->view()->currentIndex());
        }
        for (const QPersistentModelIndex& row : rows)
            grid->view()->selectionModel()->select(row, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        if (p.cancel)
            window->reject();
        else
            QTest::mouseClick(window->findChild<TWebStyleButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    });
}

TEST_F(MailDetailPages, PickedContactsAreLinkedToTheMessage)
{
    MessageBoxRecorder boxes;
    EmailHost& s = section({m1});
    activate("tsContact");
    auto* contacts = dynamic_cast<TfmMessageLinks*>(s.DetailsPanel()->Content(QStringLiteral("tsContact")));
    ASSERT_NE(contacts, nullptr);
    EXPECT_TRUE(contacts->btnAdd()->isEnabled());
    EXPECT_FALSE(contacts->btnDelete()->isEnabled());

    const Pick picks[] = {{"three rows give three links", {16, 17, 20}, 0, false, {16, 17, 20}},
                          {"one row", {17}, 0, false, {17}},
                          {"no row chosen: the current one", {}, 20, false, {20}},
                          {"cancelled: nothing", {16}, 0, true, {}}};
    for (const Pick& p : picks) {
        SCOPED_TRACE(p.name);
        exec(QStringLiteral("delete from cm_ContactInMessage"));
        contacts->ShowRecord(true, m1);
        bool shown = false;
        pickWhenShown(p, shown);
        contacts->btnAdd()->click();
        EXPECT_TRUE(shown);
        QSqlQuery q(db().database());
        ASSERT_TRUE(q.exec(QStringLiteral("select Subj_id from cm_ContactInMessage where Message_id = %1 order by Subj_id")
                               .arg(m1)));
        QList<qint64> stored;
        while (q.next())
            stored << q.value(0).toLongLong();
        EXPECT_EQ(stored, p.linked);
        // the page shows what is stored, names and companies joined
        EXPECT_EQ(ids(email().cdContactInMessage, "Subj_id"), p.linked);
    }
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();

    // the contact's go-to items, on the customer of company 100 managed by Other
    ASSERT_TRUE(email().cdContactInMessage.isActive());
    contacts->ShowRecord(true, m1);
    exec(QStringLiteral("insert into cm_ContactInMessage (Subj_id, Message_id) values (20, %1), (17, %1)").arg(m1));
    contacts->ShowRecord(true, m1);
    ASSERT_TRUE(email().cdContactInMessage.locate(QStringLiteral("Subj_id"), 20));
    contacts->UpdateButtons();
    for (const char* item : {"miGoToContact", "miGoToCompany", "miGoToResponsible"})
        contacts->Item(QString::fromLatin1(item))->trigger();
    EXPECT_EQ(window.opened, (QStringList{"contact 20 page 0", "bCompany 100", "contact 16 page 0"}));
    ASSERT_TRUE(email().cdContactInMessage.locate(QStringLiteral("Subj_id"), 17));
    contacts->UpdateButtons();
    EXPECT_EQ(enabled(contacts->Menu()->actions()), QStringList{"miGoToContact"});

    // Delete... asks, and the chosen links go
    boxes.answerWith({mbYes});
    contacts->Grid()->selectAll();
    contacts->btnDelete()->click();
    EXPECT_EQ(boxes.texts(),
              QStringList{TranslateText(QStringLiteral("Are you sure you want to delete selected contacts from message?"))});
    EXPECT_EQ(email().cdContactInMessage.recordCount(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from cm_ContactInMessage")).toInt(), 0);
    EXPECT_FALSE(contacts->btnDelete()->isEnabled());

    // without a message nothing can be linked
    contacts->ShowRecord(true, 0);
    EXPECT_FALSE(contacts->btnAdd()->isEnabled());
}

// Contacts picked together are linked to the message together: when the
// database refuses one of them, the user is told and none is linked, in the
// database or on the page.
TEST_F(MailDetailPages, PickedContactsOfWhichOneIsRefusedAreNoneOfThemLinked)
{
    MessageBoxRecorder boxes;
    EmailHost& s = section({m1});
    activate("tsContact");
    auto* contacts = dynamic_cast<TfmMessageLinks*>(s.DetailsPanel()->Content(QStringLiteral("tsContact")));
    ASSERT_NE(contacts, nullptr);
    exec(QStringLiteral("delete from cm_ContactInMessage"));
    contacts->ShowRecord(true, m1);
    refuseRowsWhere(db(), QStringLiteral("cm_ContactInMessage"), QStringLiteral("no_links"), QStringLiteral("INSERT"),
                    QStringLiteral("NEW.Subj_id = 17"), QStringLiteral("links refused"));
    // listed by name: Customer (20), Other (16), Third (17), the last refused
    const Pick pick{"three rows, the last refused", {16, 17, 20}, 0, false, {}};
    bool shown = false;
    pickWhenShown(pick, shown);
    QTest::mouseClick(contacts->btnAdd(), Qt::LeftButton);
    EXPECT_TRUE(shown);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.texts().isEmpty(); }, 10000));
    EXPECT_TRUE(boxes.texts().join(u'\n').contains(QStringLiteral("links refused")));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from cm_ContactInMessage")).toInt(), 0);
    EXPECT_TRUE(ids(email().cdContactInMessage, "Subj_id").isEmpty());
    acceptNewRows(db(), QStringLiteral("cm_ContactInMessage"), QStringLiteral("no_links"));
}

// Contacts picked together, one of which another user deleted while the
// dictionary was open: none is linked, and the user is told which one by
// its name as the dictionary listed it.
TEST_F(MailDetailPages, PickedContactsOfWhichOneWasDeletedMeanwhileNameIt)
{
    MessageBoxRecorder boxes;
    EmailHost& s = section({m1});
    activate("tsContact");
    auto* contacts = dynamic_cast<TfmMessageLinks*>(s.DetailsPanel()->Content(QStringLiteral("tsContact")));
    ASSERT_NE(contacts, nullptr);
    exec(QStringLiteral("delete from cm_ContactInMessage"));
    contacts->ShowRecord(true, m1);
    // the other user, once the dictionary is open
    QTimer::singleShot(0, [this] { exec(QStringLiteral("delete from cm_Contact where id = 17")); });
    const Pick pick{"three rows, one deleted meanwhile", {16, 17, 20}, 0, false, {}};
    bool shown = false;
    pickWhenShown(pick, shown);
    QTest::mouseClick(contacts->btnAdd(), Qt::LeftButton);
    EXPECT_TRUE(shown);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.texts().isEmpty(); }, 10000));
    EXPECT_TRUE(boxes.texts().join(u'\n').contains(QStringLiteral("\"Third\""))) << boxes.texts().join(u'\n').toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from cm_ContactInMessage")).toInt(), 0);
    EXPECT_TRUE(ids(email().cdContactInMessage, "Subj_id").isEmpty());
}

TEST_F(MailDetailPages, GoToSiteOpensOnlyWebAddresses)
{
    link("cm_CompanyInMessage", 100, m1);
    EmailHost& s = section({m1});
    activate("tsCompany");
    auto* companies = dynamic_cast<TfmMessageLinks*>(s.DetailsPanel()->Content(QStringLiteral("tsCompany")));
    ASSERT_NE(companies, nullptr);
    const QPair<const char*, const char*> cases[] = {{"www.example.org", "http://www.example.org"},
                                                     {"https://shop.example.org/a", "https://shop.example.org/a"},
                                                     {"javascript:alert(1)", nullptr},
                                                     {"file:///etc/passwd", nullptr},
                                                     {"mailto:sales@example.org", nullptr},
                                                     {"", nullptr}};
    for (const auto& [address, opened] : cases) {
        SCOPED_TRACE(address);
        window.opened.clear();
        db().execute(QStringLiteral("update cm_Company set WEBAddress = '%1', AccountManager_id = 16 where id = 100")
                         .arg(QLatin1String(address)));
        companies->ShowRecord(true, m1);
        QAction* site = companies->Item(QStringLiteral("miGoToSite"));
        EXPECT_EQ(site->isEnabled(), opened != nullptr);
        site->trigger();
        EXPECT_EQ(window.opened,
                  opened ? QStringList{QStringLiteral("bSite 0") + QLatin1String(opened)} : QStringList());
    }
    // the responsible opens without changing the contact's page
    window.opened.clear();
    companies->Item(QStringLiteral("miGoToResponsible"))->trigger();
    companies->Item(QStringLiteral("miGoToCompany"))->trigger();
    EXPECT_EQ(window.opened, (QStringList{"contact 16 page -1", "bCompany 100"}));
}

TEST_F(MailDetailPages, TheRightsPageChangesOnlyWithWriteRightOnTheMessage)
{
    // m1: User may read only; m4: User may read and write
    exec(QStringLiteral("update cm_admMessageRight set CanWrite = 1 where Subj_id = %1").arg(m4));
    struct Case
    {
        const char* name;
        qint64 message;
        bool admin;
        bool editable;
    } cases[] = {{"read right only", m1, false, false},
                 {"write right", m4, false, true},
                 {"administrator", m1, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        login(c.admin ? 5 : 15, c.admin);
        EmailHost& s = section({c.message});
        activate("tsRights");
        auto* rights = s.DetailsPanel()->Page(QStringLiteral("tsRights"))->findChild<TfmSubjectRights*>();
        ASSERT_NE(rights, nullptr);
        EXPECT_EQ(rights->Editable, c.editable);
        EXPECT_EQ(rights->btnAdd().isEnabled(), c.editable);
        EXPECT_EQ(rights->SubjectGrid, s.grdData());
        EXPECT_FALSE(ids(rights->cdRights(), "Subj_id").isEmpty());
    }
}

} // namespace
} // namespace vcrm::test
