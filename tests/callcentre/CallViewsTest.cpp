// The call tab, the dial panel and the options and operators dialogs as the
// program makes them for the call processor, on a real database and against
// the simulator over loopback IIOP.
#include "CallProcessorFixture.h"

#include "callcentre/CallCenterGlobals.h"
#include "callcentre/CallCenterCommonRoutines.h"
#include "callcentre/IBaseEvents.h"
#include "callcentre/CallCenterSession.h"
#include "callcentre/CallRegistrationServices.h"
#include "callcentre/CorbaText.h"
#include "callcentre/TfmCallCenterDial.h"
#include "callcentre/TfmCallDetails.h"
#include "callcentre/TfrmCallCenterOptions.h"
#include "controls/TWebPageControl.h"
#include "controls/TWebTabSheet.h"
#include "core/CommandGuard.h"
#include "core/SectionOpeners.h"
#include "core/TStorage.h"
#include "core/registry/MainCommandRegistry.h"
#include "core/ServiceRoutines.h"
#include "forms/TfrmEditTemplate.h"
#include "framework/addinfo/RichTextEdit.h"
#include "framework/addinfo/TfmAddInfoInner.h"
#include "platform/i18n/Dictionary.h"
#include "platform/i18n/TranslateText.h"
#include "platform/richtext/RtfReader.h"
#include "platform/store/Registry.h"
#include "support/BuildPaths.h"
#include "support/ServerProxy.h"
#include "support/ServerWaits.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QKeySequence>
#include <QShortcut>
#include <QFile>
#include <QFocusEvent>
#include <QHeaderView>
#include <QInputDialog>
#include <QSplitter>
#include <QStyle>
#include <QStyleOption>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>

#include <csignal>
#include <map>
#include <set>

namespace vcrm::test {
namespace {

QString tr(const char* text)
{
    return TranslateText(QString::fromLatin1(text));
}

bool waitFor(const std::function<bool()>& condition, int ms = 5000)
{
    return QTest::qWaitFor(condition, ms);
}

QStringList itemsOf(const QComboBox* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    return items;
}

// Types a text into a field key by key, letters of any alphabet included.
void typeInto(QWidget* field, const QString& text)
{
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, ch.unicode() < 128 ? ch.toUpper().unicode() : 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, press.key(), Qt::NoModifier, QString(ch));
        QApplication::sendEvent(field, &release);
    }
}

// OK on every showing of an edit dialog.
class EditorOk : public EditorAnswer
{
public:
    EditorOk()
        : EditorAnswer([](TfrmEditTemplate& editor) { editor.btnOK()->click(); })
    {
    }
};

class CallViewsTest : public CallProcessorTest
{
protected:
    void SetUp() override
    {
        CallProcessorTest::SetUp();
        if (HasFatalFailure())
            return;
        QSqlQuery sql(m_db.connection().database());
        for (const char* statement : {
                 "INSERT INTO cm_Company (id, Name) VALUES (50, 'Acme')",
                 "INSERT INTO cm_Company (id, Name) VALUES (51, 'Beta')",
                 "INSERT INTO cm_Contact (id, Name, isWorker, Company_id) VALUES (60, 'Ivan Smith', 0, 50)",
                 "INSERT INTO cm_Contact (id, Name, isWorker) VALUES (61, 'Olga', 0)",
                 "INSERT INTO cm_Contact (id, Name, isWorker) VALUES (62, 'Petrov', 0)",
                 "INSERT INTO cm_Contact (id, Name, isWorker, Company_id) VALUES (63, 'Lee', 0, 51)",
                 "INSERT INTO cm_Contact (id, Name, isWorker) VALUES (64, '100% Pure', 0)",
                 "INSERT INTO cm_Contact (id, Name, isWorker) VALUES (65, 'a_b', 0)",
                 "INSERT INTO cm_Contact (id, Name, isWorker) VALUES (66, 'O''Brien', 0)",
                 "INSERT INTO cm_Contact (id, Name, isWorker) VALUES (67, 'Иванов', 0)",
                 "INSERT INTO cm_Contact (id, Name, isWorker, Company_id) VALUES (68, 'Smirnova', 0, 51)",
                 "INSERT INTO cm_Contact (id, Name, isWorker) VALUES (69, 'Worker Without Phones', 1)",
                 "INSERT INTO cm_PhoneType (id, Name) VALUES (34, 'Work')",
                 "INSERT INTO cm_ContactPhone (Contact_id, Phone, PhoneType_id, OptimizedPhone) "
                 "VALUES (60, '+7 (495) 123-45-67', 34, '74951234567')",
                 "INSERT INTO cm_ContactPhone (Contact_id, Phone, OptimizedPhone) VALUES (61, '204', '204')",
                 "INSERT INTO cm_ContactPhone (Contact_id, Phone, OptimizedPhone) VALUES (62, '12-0204', '120204')",
                 "INSERT INTO cm_ContactPhone (Contact_id, Phone, OptimizedPhone) VALUES (63, '555-12', '55512')",
                 "INSERT INTO cm_CompanyPhone (Company_id, Phone, OptimizedPhone) VALUES (50, '(495) 123-45-67', "
                 "'4951234567')",
                 "INSERT INTO cm_CompanyPhone (Company_id, Phone, OptimizedPhone) VALUES (51, '555-12', '55512')"})
            ASSERT_TRUE(sql.exec(QString::fromUtf8(statement))) << statement << sql.lastError().text().toStdString();
    }

    // A call tab opened by the processor as an incoming call opens it.
    TfmCallDetails* openCall(TCallProcessor* p, int callId, const QString& phone)
    {
        TCallDetails details;
        details.CallID = callId;
        details.Phone = phone;
        p->OpenCallDetails(details);
        return dynamic_cast<TfmCallDetails*>(p->FindCallDetails(callId));
    }
    TfmCallDetails* frameOf(TCallProcessor* p, int callId)
    {
        return dynamic_cast<TfmCallDetails*>(p->FindCallDetails(callId));
    }
    // The server killed and started again on its port (it numbers its calls
    // from 1 again), then reconnected by the options' OK as the user does;
    // null when it did not come back.
    std::unique_ptr<SimulatorProcess> restart(SimulatorProcess& server, TCallProcessor* p)
    {
        p->SetCheckInterval(200);
        const quint16 port = server.port();
        server.kill();
        EXPECT_TRUE(waitFor([&] { return p->IsLost(); }, 15000));
        std::unique_ptr<SimulatorProcess> again = startOnPort(port);
        if (!again->isRunning())
            return nullptr;
        m_driver.onOtherModal = [](QWidget* dialog) {
            if (auto* options = qobject_cast<TfrmCallCenterOptions*>(dialog))
                options->btnOK()->click();
            else
                static_cast<QDialog*>(dialog)->reject();
        };
        run(QStringLiteral("Call centre options"));
        m_driver.onOtherModal = nullptr;
        EXPECT_TRUE(waitFor([&] { return p->IsConnected(true); })) << m_driver.messages.join(u'\n').toStdString();
        p->SetCheckInterval(0);
        return again;
    }
    // The task types, states and priorities registration gives new tasks.
    void addTaskDictionaries()
    {
        QSqlQuery sql(m_db.connection().database());
        for (const char* statement : {"INSERT INTO cm_TaskType (id, Name) VALUES (31, 'Call')",
                                      "INSERT INTO cm_TaskState (id, Name, isFinish) VALUES (32, 'Done', 1)",
                                      "INSERT INTO cm_TaskPriority (id, Name, OrderNumber) VALUES (35, 'Normal', 1)"})
            ASSERT_TRUE(sql.exec(QString::fromLatin1(statement))) << statement;
    }
    static constexpr const char* kRegistration = "IncomingCallTaskType=31\nIncomingCallTaskState=32\n"
                                                 "IncomingCallTaskPriority=35\nIncomingCallPhoneType=34\n"
                                                 "OutgoingCallTaskType=31\nOutgoingCallTaskState=32\n"
                                                 "OutgoingCallTaskPriority=35\nOutgoingCallPhoneType=34\n"
                                                 "AutoCompleteCalls=0\n";
    // Brings the call's tab forward, as the processor does for the current
    // call (the extra panel's tab strip has no laid-out captions offscreen).
    void showTab(TfmCallDetails* tab)
    {
        tab->SetTabVisible(true);
        ASSERT_TRUE(waitFor([&] { return tab->isVisible(); }));
    }
    // Clicks into a field and types there.
    static void clickAndType(QWidget* field, const QString& text)
    {
        auto* edit = qobject_cast<QAbstractScrollArea*>(field);
        QTest::mouseClick(edit ? edit->viewport() : field, Qt::LeftButton);
        typeInto(field, text);
    }
};

TEST_F(CallViewsTest, ThePhoneSearchMatchesTheDigitsOfTheNumber)
{
    TCallProcessor* p = connect("Enabled=0\n", std::nullopt);
    TfmCallDetails* frame = openCall(p, 1, QString());
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->TabVisible());
    EXPECT_EQ(frame->Sheet()->pageControl(), frmMain->ExtraPageControl());
    struct Case
    {
        const char* number;
        QStringList contacts, companies;
    };
    const Case cases[] = {
        // written with a country code, brackets and hyphens: the last ten
        // digits decide, so the company stored without the code is found too
        {"+7 (495) 123-45-67", {"Ivan Smith"}, {"Acme"}},
        {"(495) 123-45-67", {"Ivan Smith"}, {"Acme"}},
        {" 555-12 ", {"Lee"}, {"Beta"}},
        // an extension matches only itself, not a longer number ending with it
        {"204", {"Olga"}, {}},
        // no digits: nothing, never everything
        {"", {}, {}},
        {"office", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        frame->SetPhone(QString::fromUtf8(c.number));
        EXPECT_EQ(frame->Phone(), QString::fromUtf8(c.number).trimmed());
        EXPECT_EQ(itemsOf(frame->edtContact), c.contacts);
        EXPECT_EQ(itemsOf(frame->edtCompany), c.companies);
        EXPECT_EQ(frame->edtContact->currentText(), c.contacts.value(0));
        const bool none = QString::fromUtf8(c.number).trimmed().isEmpty();
        EXPECT_EQ(frame->lblPhoneNumber->text(), none ? tr("Not detected") : frame->Phone());
        EXPECT_EQ(frame->pnlAddPhone->isHidden(), none);
    }
    // the contact shown is the one the registration gets, with the company it works for
    frame->SetPhone(QStringLiteral("+7 (495) 123-45-67"));
    TCallDetails d = frame->GetDetails();
    EXPECT_EQ(d.ContactID, 60);
    EXPECT_FALSE(d.CreateContact);
    EXPECT_TRUE(d.AddPhone);
}

TEST_F(CallViewsTest, TypedNamesFindContactsAndCompaniesFollow)
{
    TCallProcessor* p = connect("Enabled=0\n", std::nullopt);
    TfmCallDetails* frame = openCall(p, 1, QStringLiteral("999"));
    ASSERT_NE(frame, nullptr);
    // nothing owns 999: no contact, nothing to create for an empty name
    EXPECT_EQ(frame->edtContact->count(), 0);
    EXPECT_FALSE(frame->GetDetails().CreateContact);
    EXPECT_EQ(frame->GetDetails().ContactID, -1);

    struct Case
    {
        const char* typed;
        QStringList listed;
    };
    const Case cases[] = {
        {"Smi", {"Ivan Smith", "Smirnova"}},
        {"%", {"100% Pure"}},
        {"_", {"a_b"}},
        {"'", {"O'Brien"}},
        {"иВАН", {"Иванов"}}, // another case, another alphabet
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        frame->edtContact->setFocus();
        frame->edtContact->lineEdit()->clear();
        typeInto(frame->edtContact->lineEdit(), QString::fromUtf8(c.typed));
        frame->edtContact->showPopup();
        QStringList listed = itemsOf(frame->edtContact);
        frame->edtContact->hidePopup();
        EXPECT_EQ(listed, c.listed);
    }
    // choosing a contact fills the company it works for
    frame->edtContact->lineEdit()->clear();
    QTest::keyClicks(frame->edtContact->lineEdit(), QStringLiteral("Smi"));
    frame->edtContact->showPopup();
    frame->edtContact->hidePopup();
    const int smith = frame->edtContact->findText(QStringLiteral("Ivan Smith"));
    ASSERT_GE(smith, 0);
    frame->edtContact->setCurrentIndex(smith);
    Q_EMIT frame->edtContact->activated(smith);
    EXPECT_EQ(frame->ContactID(), 60);
    EXPECT_EQ(frame->edtCompany->currentText(), QStringLiteral("Acme"));
    EXPECT_EQ(frame->CompanyID(), 50);
    EXPECT_TRUE(frame->Sheet()->caption().endsWith(QStringLiteral(" - Ivan Smith")));

    // a name nobody has: the new contact is to be created
    frame->edtContact->lineEdit()->clear();
    QTest::keyClicks(frame->edtContact->lineEdit(), QStringLiteral("Nobody Known"));
    TCallDetails d = frame->GetDetails();
    EXPECT_EQ(d.ContactID, -1);
    EXPECT_TRUE(d.CreateContact);
    EXPECT_EQ(d.ContactName, QStringLiteral("Nobody Known"));

    // a company chosen with no contact offers its contacts
    frame->edtContact->lineEdit()->clear();
    frame->ResolveContact(QString(), false);
    frame->SelectCompany(51);
    EXPECT_EQ(frame->CompanyID(), 51);
    EXPECT_EQ(itemsOf(frame->edtContact), (QStringList{QStringLiteral("Lee"), QStringLiteral("Smirnova")}));

    // the tab's menu completes the call (no connection: the tab just closes)
    EXPECT_EQ(frame->TabPopupMenu(), frame->pmnuCaption);
    QPointer<TfmCallDetails> alive(frame);
    frame->miComplete->trigger();
    EXPECT_TRUE(waitFor([&] { return alive.isNull(); }));
}

TEST_F(CallViewsTest, CompletingCallsAgainstTheServer)
{
    SimulatorProcess server;
    ASSERT_TRUE(server.start());
    QSqlQuery sql(m_db.connection().database());
    for (const char* statement : {"INSERT INTO cm_TaskType (id, Name) VALUES (31, 'Call')",
                                  "INSERT INTO cm_TaskState (id, Name, isFinish) VALUES (32, 'Done', 1)",
                                  "INSERT INTO cm_TaskPriority (id, Name, OrderNumber) VALUES (35, 'Normal', 1)"})
        ASSERT_TRUE(sql.exec(QString::fromLatin1(statement))) << statement;
    TCallProcessor* p = connectTo(server, "IncomingCallTaskType=31\nIncomingCallTaskState=32\n"
                                          "IncomingCallTaskPriority=35\nIncomingCallPhoneType=34\nAutoCompleteCalls=0\n");
    ASSERT_TRUE(p->IsConnected(true)) << m_driver.messages.join(u'\n').toStdString();

    // an incoming call: its tab with the contact found by the digits
    const int first = server.commandValue(QStringLiteral("incoming 101 4951234567"));
    ASSERT_TRUE(waitFor([&] { return frameOf(p, first) != nullptr; }));
    TfmCallDetails* a = frameOf(p, first);
    EXPECT_EQ(a->edtContact->currentText(), QStringLiteral("Ivan Smith"));
    EXPECT_EQ(a->Sheet()->caption(), tr("Incoming call") + QStringLiteral(" - Ivan Smith"));
    EXPECT_TRUE(a->btnConnect->isEnabled()) << "a ringing call can be answered";
    EXPECT_FALSE(a->btnComplete->isEnabled());
    EXPECT_TRUE(a->btnHold->isVisibleTo(a)) << "a distributed server holds and transfers";
    a->btnConnect->click();
    ASSERT_TRUE(server.waitForJournal(QStringLiteral("Line#101.Answer(%1)").arg(first)));
    ASSERT_TRUE(waitFor([&] {
        a->UpdateContents();
        return a->btnComplete->isEnabled() && a->Sheet()->highlighted();
    }));

    // Complete on an active call asks first; No leaves call and tab
    m_driver.answers = {mbNo};
    a->btnComplete->click();
    EXPECT_EQ(m_driver.messages.value(0), tr("Current call is active. Are you sure you want to break the call?"));
    EXPECT_EQ(frameOf(p, first), a);
    EXPECT_FALSE(server.journal().join(u'\n').contains(QStringLiteral("CancelDial(%1)").arg(first)));
    m_driver.messages.clear();

    // held for a transfer: Complete on the second call joins the two
    a->btnTransfer->click();
    ASSERT_TRUE(waitFor([&] { return p->GetHoldType(first) == htTransfer; }));
    p->CloseDialFrame(0, true); // the panel for the number to transfer to
    const int second = server.commandValue(QStringLiteral("incoming 101 204"));
    ASSERT_TRUE(waitFor([&] { return frameOf(p, second) != nullptr; }));
    TfmCallDetails* b = frameOf(p, second);
    EXPECT_EQ(b->edtContact->currentText(), QStringLiteral("Olga"));
    server.command(QStringLiteral("answer %1").arg(second));
    ASSERT_TRUE(waitFor([&] {
        b->UpdateContents();
        return b->acnComplete->isEnabled() && b->Sheet()->highlighted();
    }));
    m_driver.answers = {mbYes};
    b->acnComplete->trigger();
    EXPECT_TRUE(server.waitForJournal(QStringLiteral("Line#101.CompleteTransfer(%1, %2, false)").arg(first).arg(second)))
        << server.journal().join(u'\n').toStdString();
    EXPECT_FALSE(server.journal().join(u'\n').contains(QStringLiteral("CancelDial(%1)").arg(second)));
    ASSERT_TRUE(waitFor([&] { return frameOf(p, second) == nullptr; }));
    m_driver.messages.clear();

    // Complete and create (Ctrl+O) on the tab of the call the transfer took
    // off the line: its task keeps the notes as RTF, and nothing is hung up
    a->SetHoldType(htNone);
    a->edtSubject->setText(QStringLiteral("Price request"));
    a->edtContent->setPlainText(QStringLiteral("Wants a quote — перезвонить"));
    EditorOk editor;
    m_driver.onOtherModal = [](QWidget*) {};
    m_driver.answers = {mbYes};
    a->acnCompleteAndCreate->trigger();
    ASSERT_TRUE(waitFor([&] { return editor.shown == 1 && frameOf(p, first) == nullptr; }, 15000))
        << m_driver.messages.join(u'\n').toStdString();
    server.command(QStringLiteral("requests")); // every request made so far is in the journal
    EXPECT_FALSE(server.journal().join(u'\n').contains(QStringLiteral("CancelDial(%1)").arg(first)));
    QSqlQuery task(m_db.connection().database());
    ASSERT_TRUE(task.exec(QStringLiteral("SELECT Name, Description, Type_id FROM cm_Task ORDER BY id DESC")) && task.next());
    EXPECT_EQ(task.value(0).toString(), QStringLiteral("Price request"));
    EXPECT_EQ(task.value(2).toInt(), 31);
    QTextDocument notes;
    RtfReader::read(task.value(1).toString().toUtf8(), notes);
    EXPECT_EQ(notes.toPlainText().trimmed(), QStringLiteral("Wants a quote — перезвонить"));
    task.finish();

    // the server gone: Complete and create still registers the call
    const int third = server.commandValue(QStringLiteral("incoming 101 55512"));
    ASSERT_TRUE(waitFor([&] { return frameOf(p, third) != nullptr; }));
    TfmCallDetails* c = frameOf(p, third);
    c->edtSubject->setText(QStringLiteral("Lost line"));
    server.kill();
    m_driver.messages.clear();
    QPointer<TfmCallDetails> closing(c);
    c->Complete(1);
    EXPECT_TRUE(waitFor([&] { return closing.isNull(); }));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM cm_Task WHERE Name = 'Lost line'")), 1);
    EXPECT_EQ(m_driver.messages.value(0), tr("ccCallCenterConnectionLost"));
}

TEST_F(CallViewsTest, ALocalServerHidesHoldAndTransfer)
{
    ASSERT_TRUE(QFile::copy(ProgramFile(CallCenterLibraryFileName(0)), m_appDir.filePath(CallCenterLibraryFileName(0))));
    TCallProcessor* p = connect("Enabled=1\nServerType=0\nTapiDevice=102\n", quint16(0));
    ASSERT_TRUE(p->IsConnected(true)) << m_driver.messages.join(u'\n').toStdString();
    TfmCallDetails* frame = openCall(p, 7, QStringLiteral("204"));
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->btnHold->isVisibleTo(frame));
    EXPECT_FALSE(frame->btnTransfer->isVisibleTo(frame));
    EXPECT_TRUE(frame->btnComplete->isVisibleTo(frame));
    frame->Complete(0);
    FreeCallProcessor();
}

TEST_F(CallViewsTest, TheDialPanel)
{
    SimulatorProcess server;
    ASSERT_TRUE(server.start());
    TCallProcessor* p = connectTo(server);
    ASSERT_TRUE(p->IsConnected(true));
    SharedRegistry().deleteKey(TfmCallCenterDial::PhoneHistoryKey());

    // each mode: the subject's stored phones, shown with their type, dialled by their digits
    p->ShowDialFrame(0, TDialSubjectType::dsContact, 60, QString(), -1);
    TfmCallCenterDial* dial = fmCallCenterDial;
    ASSERT_NE(dial, nullptr);
    EXPECT_EQ(dial->Sheet()->caption(), tr("Dialing"));
    EXPECT_EQ(dial->GetDialType(), TDialSubjectType::dsContact);
    EXPECT_EQ(dial->edContact->currentText(), QStringLiteral("Ivan Smith"));
    EXPECT_EQ(itemsOf(dial->edContactPhone), QStringList{QStringLiteral("+7 (495) 123-45-67 [Work]")});
    EXPECT_EQ(dial->GetPhone(), QStringLiteral("74951234567"));
    EXPECT_TRUE(dial->btnDial->isEnabled());
    // no other tab while the panel is there
    TWebPageControl* pages = frmMain->ExtraPageControl();
    EXPECT_EQ(pages->activePage(), dial->Sheet());

    struct Case
    {
        const char* name;
        TDialSubjectType mode;
        int subject;
        QString phone;
        bool dialEnabled;
    };
    const Case cases[] = {
        {"company", TDialSubjectType::dsCompany, 51, QStringLiteral("55512"), true},
        {"employee without phones", TDialSubjectType::dsEmployee, 69, QString(), false},
        {"typed number", TDialSubjectType::dsPhoneNumber, -1, QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p->ShowDialFrame(0, c.mode, c.subject, QString(), -1);
        EXPECT_EQ(fmCallCenterDial, dial) << "one panel";
        EXPECT_EQ(dial->GetDialType(), c.mode);
        EXPECT_EQ(dial->GetPhone(), c.phone);
        EXPECT_EQ(dial->btnDial->isEnabled(), c.dialEnabled);
    }
    // entering a field switches to its mode
    QFocusEvent focusIn(QEvent::FocusIn);
    QApplication::sendEvent(dial->edCompanyPhone, &focusIn);
    EXPECT_EQ(dial->GetDialType(), TDialSubjectType::dsCompany);

    // a typed number is dialled trimmed; the history keeps it once, most recent first
    dial->SetDialType(TDialSubjectType::dsPhoneNumber);
    const auto dialTyped = [&](const QString& typed) {
        dial->edPhoneNumber->setEditText(typed);
        dial->UpdateContents();
        EXPECT_TRUE(dial->btnDial->isEnabled());
        dial->btnDial->click();
    };
    dialTyped(QStringLiteral(" 555-12 "));
    EXPECT_TRUE(server.waitForJournal(QStringLiteral("Line#101.Dial(0, \"555-12\", -1)")))
        << server.journal().join(u'\n').toStdString();
    EXPECT_EQ(p->DialPhone(), QStringLiteral("555-12"));
    ASSERT_TRUE(waitFor([&] { return dial->CallID() > 0; }));
    server.command(QStringLiteral("finish %1").arg(dial->CallID()));
    p->CloseDialFrame(0, true);
    ASSERT_TRUE(waitFor([&] { return fmCallCenterDial == nullptr; }));

    const auto history = [] {
        Registry& r = SharedRegistry();
        QStringList values;
        if (r.openKey(TfmCallCenterDial::PhoneHistoryKey(), false)) {
            for (int i = 0; r.valueExists(QStringLiteral("Phone_%1").arg(i)); ++i)
                values << r.readString(QStringLiteral("Phone_%1").arg(i));
            r.closeKey();
        }
        return values;
    };
    EXPECT_EQ(history(), QStringList{QStringLiteral("555-12")});
    // a, b, then B: B, a (letter case ignored)
    p->ShowDialFrame(0, TDialSubjectType::dsPhoneNumber, -1, QString(), -1);
    dial = fmCallCenterDial;
    ASSERT_NE(dial, nullptr);
    for (const char* typed : {"a", "b", "B"}) {
        dial->edPhoneNumber->setEditText(QString::fromLatin1(typed));
        dial->SavePhoneHistory();
    }
    EXPECT_EQ(history(), (QStringList{QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("555-12")}));
    EXPECT_EQ(itemsOf(dial->edPhoneNumber), history());

    // twelve numbers come back in their order (Phone_2 before Phone_10)
    {
        Registry& r = SharedRegistry();
        r.deleteKey(TfmCallCenterDial::PhoneHistoryKey());
        ASSERT_TRUE(r.openKey(TfmCallCenterDial::PhoneHistoryKey(), true));
        for (int i : {11, 10, 2, 1, 0, 9, 8, 7, 6, 5, 4, 3})
            r.writeString(QStringLiteral("Phone_%1").arg(i), QString::number(1000 + i));
        r.closeKey();
        r.flush();
    }
    QStringList twelve;
    for (int i = 0; i < 12; ++i)
        twelve << QString::number(1000 + i);
    dial->edPhoneNumber->clear();
    dial->LoadPhoneHistory();
    EXPECT_EQ(itemsOf(dial->edPhoneNumber), twelve);

    // a ringing call: Dial is refused in every mode
    p->SetOperatorStatus(CallCenter::OperatorBusy); // no tab for it
    const int ringing = server.commandValue(QStringLiteral("incoming 101 5550001"));
    ASSERT_GT(ringing, 0);
    for (const Case& c : {Case{"typed", TDialSubjectType::dsPhoneNumber, -1, {}, true},
                          Case{"contact", TDialSubjectType::dsContact, 60, {}, true}}) {
        SCOPED_TRACE(c.name);
        m_driver.messages.clear();
        p->ShowDialFrame(0, c.mode, c.subject, c.mode == TDialSubjectType::dsPhoneNumber ? QStringLiteral("777") : QString(), -1);
        dial->Dial();
        EXPECT_EQ(m_driver.messages, QStringList{tr("ccCanNotDialOfferingCallExists")});
    }
    EXPECT_FALSE(server.journal().join(u'\n').contains(QStringLiteral("Dial(0, \"777\"")));

    // Cancel ends the panel's call and closes it
    dial->Cancel();
    EXPECT_TRUE(waitFor([&] { return fmCallCenterDial == nullptr && p->DialFrame() == nullptr; }));
}

// The same user's other instance of the program dials meanwhile: the number
// this panel dials goes first into the history as that instance left it,
// and a panel cancelled with no number stores nothing over it.
TEST_F(CallViewsTest, TheDialHistoryKeepsTheNumbersAnotherInstanceAddedMeanwhile)
{
    SimulatorProcess server;
    ASSERT_TRUE(server.start());
    TCallProcessor* p = connectTo(server);
    ASSERT_TRUE(p->IsConnected(true));
    // the history as a store of its own writes and reads it, as the other instance does
    const auto store = [](const QStringList& numbers) {
        Registry r;
        r.deleteKey(TfmCallCenterDial::PhoneHistoryKey());
        ASSERT_TRUE(r.openKey(TfmCallCenterDial::PhoneHistoryKey(), true));
        for (int i = 0; i < numbers.size(); ++i)
            r.writeString(QStringLiteral("Phone_%1").arg(i), numbers.at(i));
        r.closeKey();
    };
    const auto stored = [] {
        Registry r;
        QStringList numbers;
        if (r.openKey(TfmCallCenterDial::PhoneHistoryKey(), false))
            for (int i = 0; r.valueExists(QStringLiteral("Phone_%1").arg(i)); ++i)
                numbers << r.readString(QStringLiteral("Phone_%1").arg(i));
        return numbers;
    };
    store({QStringLiteral("111"), QStringLiteral("222")});
    p->ShowDialFrame(0, TDialSubjectType::dsPhoneNumber, -1, QString(), -1);
    TfmCallCenterDial* dial = fmCallCenterDial;
    ASSERT_NE(dial, nullptr);
    ASSERT_EQ(itemsOf(dial->edPhoneNumber), (QStringList{QStringLiteral("111"), QStringLiteral("222")}));

    // cancelled with nothing typed: the other instance's new number stays
    store({QStringLiteral("333"), QStringLiteral("111"), QStringLiteral("222")});
    QTest::mouseClick(dial->btnCancel, Qt::LeftButton);
    EXPECT_EQ(stored(), (QStringList{QStringLiteral("333"), QStringLiteral("111"), QStringLiteral("222")}));

    // a number typed and confirmed: first, before the other instance's; one
    // typed again moves to the front without a second place
    p->ShowDialFrame(0, TDialSubjectType::dsPhoneNumber, -1, QString(), -1);
    dial = fmCallCenterDial;
    ASSERT_NE(dial, nullptr);
    store({QStringLiteral("444"), QStringLiteral("333"), QStringLiteral("111"), QStringLiteral("222")});
    const auto type = [&](const char* number) {
        dial->edPhoneNumber->setFocus();
        QTest::keyClick(dial->edPhoneNumber, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(dial->edPhoneNumber, QString::fromLatin1(number));
    };
    type("555");
    QTest::keyClick(dial->edPhoneNumber, Qt::Key_Return);
    const QStringList after555{QStringLiteral("555"), QStringLiteral("444"), QStringLiteral("333"),
                               QStringLiteral("111"), QStringLiteral("222")};
    EXPECT_EQ(stored(), after555);
    EXPECT_EQ(itemsOf(dial->edPhoneNumber), after555) << "the list shows the history as stored";
    type("111");
    QTest::mouseClick(dial->btnCancel, Qt::LeftButton);
    EXPECT_EQ(stored(), (QStringList{QStringLiteral("111"), QStringLiteral("555"), QStringLiteral("444"),
                                     QStringLiteral("333"), QStringLiteral("222")}));
    EXPECT_EQ(fmCallCenterDial, nullptr);
}

TEST_F(CallViewsTest, OptionsAndOperators)
{
    QSqlQuery sql(m_db.connection().database());
    for (const char* statement : {"INSERT INTO cm_TaskType (id, Name) VALUES (31, 'Call')",
                                  "INSERT INTO cm_TaskType (id, Name) VALUES (36, 'Visit')",
                                  "INSERT INTO cm_TaskResult (id, Name, TaskType_id) VALUES (41, 'Agreed', 31)",
                                  "INSERT INTO cm_TaskResult (id, Name, TaskType_id) VALUES (42, 'Met', 36)"})
        ASSERT_TRUE(sql.exec(QString::fromLatin1(statement))) << statement << sql.lastError().text().toStdString();
    SimulatorProcess server;
    ASSERT_TRUE(server.start());
    TCallProcessor* p = connectTo(server, "IncomingCallTaskType=31\nIncomingCallTaskResult=41\n");
    ASSERT_TRUE(p->IsConnected(true));

    {
        TfrmCallCenterOptions options;
        EXPECT_TRUE(options.cbEnableCallCenter->isChecked());
        EXPECT_TRUE(options.rbServerTypeDistributed->isChecked());
        EXPECT_EQ(options.edtTapiDevices->currentData().toInt(), 101) << "the open line";
        EXPECT_FALSE(options.LinesNeedReload());
        EXPECT_EQ(options.edtIncomingCallTaskResult->currentText(), QStringLiteral("Agreed"));
        // the results follow the task type; one the new type lacks leaves the field empty
        options.edtIncomingCallTaskType->setCurrentIndex(options.edtIncomingCallTaskType->findData(36));
        EXPECT_EQ(itemsOf(options.edtIncomingCallTaskResult), QStringList{QStringLiteral("Met")});
        EXPECT_EQ(options.edtIncomingCallTaskResult->currentIndex(), -1);
        // enabling rules
        EXPECT_TRUE(options.edServerName->isEnabled());
        options.rbServerTypeLocal->click();
        EXPECT_FALSE(options.edServerName->isEnabled());
        EXPECT_TRUE(options.LinesNeedReload());
        options.rbServerTypeDistributed->click();
        options.cbEnableCallCenter->setChecked(false);
        EXPECT_FALSE(options.edtTapiDevices->isEnabled());
        EXPECT_FALSE(options.cbAutoCompleteCalls->isEnabled());
        options.cbEnableCallCenter->setChecked(true);
        // another name of the same server: the lines are listed on a
        // reference of our own; the operator stays registered
        options.edServerName->setText(QStringLiteral("localhost"));
        options.LoadLines();
        EXPECT_FALSE(options.LinesNeedReload()) << m_driver.messages.join(u'\n').toStdString();
        EXPECT_GE(options.edtTapiDevices->findData(101), 0);
        EXPECT_TRUE(p->IsConnected(true));
        EXPECT_FALSE(server.journal().join(u'\n').contains(QStringLiteral("Operators.DeleteItem")));
        // Cancel: nothing changes
    }
    EXPECT_TRUE(p->IsConnected(true));
    EXPECT_EQ(p->IncomingCallTaskResult, 41);

    // OK without changes reopens the same line and saves; the result the type lacks is saved as -1
    {
        TfrmCallCenterOptions options;
        options.edtIncomingCallTaskType->setCurrentIndex(options.edtIncomingCallTaskType->findData(36));
        const auto opened = [&] {
            server.command(QStringLiteral("ping")); // the journal's lines so far arrive with the answer
            return server.journal().filter(QStringLiteral("Line#101.SetEnabled(true)")).size();
        };
        const auto before = opened();
        options.btnOK()->click();
        EXPECT_TRUE(waitFor([&] { return opened() == before + 1; }));
        EXPECT_FALSE(server.journal().join(u'\n').contains(QStringLiteral("Operators.DeleteItem")));
    }
    EXPECT_EQ(p->IncomingCallTaskType, 36);
    EXPECT_EQ(p->IncomingCallTaskResult, -1);
    QFile settings(m_appDir.filePath(QStringLiteral("Settings.ini")));
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_TRUE(settings.readAll().contains("IncomingCallTaskResult=-1"));

    // OK with another server name reconnects: a new operator of ours (the
    // name is compared as typed)
    {
        TfrmCallCenterOptions options;
        options.edServerName->setText(QStringLiteral("127.0.0.1 "));
        options.LoadLines();
        options.edtTapiDevices->setCurrentIndex(options.edtTapiDevices->findData(101));
        options.btnOK()->click();
    }
    EXPECT_TRUE(server.waitForJournal(QStringLiteral("Operators.DeleteItem(Operator#1)")));
    EXPECT_TRUE(server.waitForJournal(QStringLiteral("Operator#2.SetID(%1)").arg(adminId())));
    EXPECT_TRUE(p->IsConnected(true));
    EXPECT_EQ(p->ServerName, QStringLiteral("127.0.0.1 "));

    // the operators: ours, with its status named
    {
        TfrmCallCenterOperators operators;
        ASSERT_EQ(operators.grdOperators->rowCount(), 1);
        EXPECT_EQ(operators.grdOperators->item(0, 1)->text(), QStringLiteral("Administrator"));
        EXPECT_EQ(operators.grdOperators->item(0, 3)->text(), TCallProcessor::GetStatusCaption(p->OperatorStatus()));
        EXPECT_EQ(operators.GetSelectedID(), adminId());
        EXPECT_TRUE(operators.windowTitle().endsWith(QStringLiteral("[127.0.0.1 ]")));
    }
    // in Russian every column's caption shows whole ("Имя компьютера" is
    // wider than a column's first width)
    {
        Dictionary::instance().setLanguage(Dictionary::Russian);
        TfrmCallCenterOperators operators;
        Dictionary::instance().setLanguage(Dictionary::English);
        const QHeaderView* header = operators.grdOperators->horizontalHeader();
        const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        for (int column = 1; column < operators.grdOperators->columnCount(); ++column) {
            const QString caption = operators.grdOperators->horizontalHeaderItem(column)->text();
            EXPECT_GE(header->sectionSize(column), header->fontMetrics().horizontalAdvance(caption) + margins)
                << caption.toStdString();
        }
    }
    m_driver.onOtherModal = [](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); };
    EXPECT_EQ(p->SelectOperator(), -1) << "Cancel";

    // the server gone while the lines are listed: told, tried again next time
    server.kill();
    m_driver.messages.clear();
    {
        TfrmCallCenterOptions options;
        options.edServerName->setText(QStringLiteral("127.0.0.1"));
        options.LoadLines();
        EXPECT_TRUE(options.LinesNeedReload());
        ASSERT_EQ(m_driver.messages.size(), 1);
        EXPECT_TRUE(m_driver.messages[0].startsWith(tr("Error loading TAPI devices list") + QStringLiteral(":\r\n")));
    }
    EXPECT_TRUE(m_driver.messages.size() == 1) << m_driver.messages.join(u'\n').toStdString();
}

TEST_F(CallViewsTest, TheMainWindowsCommandsOpenTheWindows)
{
    SimulatorProcess server;
    ASSERT_TRUE(server.start());
    TCallProcessor* p = connectTo(server);
    ASSERT_TRUE(p->IsConnected(true));
    QStringList shown;
    m_driver.onOtherModal = [&](QWidget* window) {
        shown << window->objectName();
        if (auto* input = qobject_cast<QInputDialog*>(window)) {
            input->setTextValue(QStringLiteral("+7 (495) 123-45-67"));
            input->accept();
        } else {
            static_cast<QDialog*>(window)->reject();
        }
    };
    // "Incoming call": the number asked, the call's tab with its contact
    run(QStringLiteral("Incoming call"));
    ASSERT_EQ(p->CallDetailsList().size(), 1);
    auto* frame = dynamic_cast<TfmCallDetails*>(p->CallDetailsList().first());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->edtContact->currentText(), QStringLiteral("Ivan Smith"));
    // right-clicking its tab offers the tab's menu
    TWebPageControl* pages = frmMain->ExtraPageControl();
    const int tab = pages->indexOfPage(frame->Sheet());
    ASSERT_GE(tab, 0);
    QTimer::singleShot(100, frame->pmnuCaption, [frame] { frame->pmnuCaption->hide(); });
    EXPECT_TRUE(frmMain->pcExtraButtonPopup(pages->mapToGlobal(pages->tabRect(tab).center())));
    frame->Complete(0);
    ASSERT_TRUE(waitFor([&] { return p->CallDetailsList().isEmpty(); }));

    run(QStringLiteral("ccDial"));
    EXPECT_NE(fmCallCenterDial, nullptr);
    EXPECT_EQ(p->DialFrame(), fmCallCenterDial);
    p->CloseDialFrame(0, true);
    run(QStringLiteral("ccOperators"));
    run(QStringLiteral("Call centre options"));
    EXPECT_EQ(shown, (QStringList{QString(), QStringLiteral("frmCallCenterOperators"),
                                  QStringLiteral("frmCallCenterOptions")}));
    EXPECT_TRUE(m_driver.messages.isEmpty()) << m_driver.messages.join(u'\n').toStdString();
}

// Calls typed in through the hidden "Incoming call" command are no calls of
// the server: the server's own calls (numbered from 1) get tabs of their
// own beside them, and a typed call's tab neither asks the server about its
// call nor tells it anything, also when it is registered.
TEST_F(CallViewsTest, CallsTypedInAreNeverTakenForTheServersCalls)
{
    addTaskDictionaries();
    SimulatorProcess server;
    ASSERT_TRUE(server.start());
    TCallProcessor* p = connectTo(server, kRegistration);
    ASSERT_TRUE(p->IsConnected(true));
    const auto typeInACall = [&](const QString& number) -> TfmCallDetails* {
        m_driver.onOtherModal = [number](QWidget* window) {
            if (auto* input = qobject_cast<QInputDialog*>(window)) {
                input->setTextValue(number);
                input->accept();
            } else {
                static_cast<QDialog*>(window)->reject();
            }
        };
        const QList<ICallDetailsFrame*> before = p->CallDetailsList();
        runCommand(frmMain, FindMainCommand(QStringLiteral("Incoming call")));
        EXPECT_TRUE(waitFor([&] { return p->CallDetailsList().size() == before.size() + 1; }));
        m_driver.onOtherModal = nullptr;
        for (ICallDetailsFrame* frame : p->CallDetailsList())
            if (!before.contains(frame))
                return dynamic_cast<TfmCallDetails*>(frame);
        return nullptr;
    };
    TfmCallDetails* first = typeInACall(QStringLiteral("55512"));
    TfmCallDetails* second = typeInACall(QStringLiteral("204"));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->CallID(), second->CallID());
    EXPECT_EQ(first->edtContact->currentText(), QStringLiteral("Lee"));

    // the server's calls, from its first on: tabs of their own
    QList<int> calls;
    for (const char* number : {"74951234567", "120204"}) {
        const int call = server.commandValue(QStringLiteral("incoming 101 ") + QLatin1String(number));
        ASSERT_TRUE(waitFor([&] { return p->CallDetailsList().size() == 2 + calls.size() + 1; }))
            << "the server's call " << call << " has a tab of its own";
        calls << call;
    }
    ASSERT_TRUE(calls.contains(1));
    for (TfmCallDetails* typed : {first, second}) {
        EXPECT_FALSE(calls.contains(typed->CallID())) << typed->CallID();
        EXPECT_LT(typed->CallID(), 1) << "no id the server gives its calls";
        EXPECT_FALSE(typed->btnConnect->isEnabled()) << "nothing on the server to answer";
    }
    EXPECT_EQ(first->Phone(), QStringLiteral("55512"));
    EXPECT_EQ(second->Phone(), QStringLiteral("204"));
    EXPECT_EQ(frameOf(p, 1)->Phone(), QStringLiteral("74951234567"));
    EXPECT_EQ(frameOf(p, 1)->edtContact->currentText(), QStringLiteral("Ivan Smith"));

    // the typed call registered: a task of its own; the server is told
    // nothing and its calls ring on
    server.command(QStringLiteral("requests"));
    const qsizetype before = server.journal().size();
    showTab(first);
    clickAndType(first->edtSubject, QStringLiteral("Typed call"));
    EditorOk editor;
    m_driver.onOtherModal = [](QWidget*) {};
    QPointer<TfmCallDetails> registered(first);
    const int typedCall = first->CallID();
    QTest::mouseClick(first->btnCompleteAndCreate, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return editor.shown == 1 && registered.isNull(); }, 15000))
        << m_driver.messages.join(u'\n').toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM cm_Task WHERE Name = 'Typed call'")), 1);
    server.command(QStringLiteral("requests"));
    for (const QString& entry : server.journal().mid(before)) {
        for (const char* told : {"WriteLog", "CancelDial", "CompleteTransfer"})
            EXPECT_FALSE(entry.contains(QLatin1String(told))) << entry.toStdString();
        EXPECT_FALSE(entry.contains(QStringLiteral("(%1,").arg(typedCall)) || entry.contains(QStringLiteral("(%1)").arg(typedCall)))
            << entry.toStdString();
    }
    for (int call : calls) {
        ASSERT_NE(frameOf(p, call), nullptr);
        frameOf(p, call)->UpdateContents();
        EXPECT_TRUE(frameOf(p, call)->btnConnect->isEnabled()) << "the server's call " << call << " still rings";
    }
    m_driver.onOtherModal = nullptr;
    for (int call : calls)
        server.command(QStringLiteral("finish %1").arg(call));
    FreeCallProcessor();
}

TEST_F(CallViewsTest, KeysTypedIntoThePickBoxesAreSeen)
{
    TCallProcessor* p = connect("Enabled=0\n", std::nullopt);
    TfmCallDetails* frame = openCall(p, 1, QStringLiteral("999"));
    ASSERT_NE(frame, nullptr);
    frmMain->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frmMain));

    // the keys go to the box that has the focus, as a user's do
    frame->edtContact->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(waitFor([&] { return frame->edtContact->hasFocus(); }));
    QTest::keyClicks(frame->edtContact, QStringLiteral("Smi"));
    EXPECT_EQ(frame->edtContact->currentText(), QStringLiteral("Smi"));
    QTest::keyClick(frame->edtContact, Qt::Key_Down, Qt::AltModifier); // opens the drop-down
    ASSERT_TRUE(waitFor([&] { return frame->edtContact->view()->isVisible(); }));
    EXPECT_EQ(itemsOf(frame->edtContact), (QStringList{QStringLiteral("Ivan Smith"), QStringLiteral("Smirnova")}));
    frame->edtContact->hidePopup();
    ASSERT_TRUE(waitFor([&] { return frame->edtContact->hasFocus(); }));

    // a name nobody has, then Tab: a new contact is to be created
    frame->edtContact->clearEditText();
    QTest::keyClicks(frame->edtContact, QStringLiteral("Nobody Known"));
    EXPECT_FALSE(frame->chkCreateContact->isChecked());
    QTest::keyClick(frame->edtContact, Qt::Key_Tab);
    EXPECT_TRUE(waitFor([&] { return frame->chkCreateContact->isChecked(); }));
    EXPECT_EQ(frame->ContactID(), -1);

    // the same for the company
    frame->edtCompany->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(waitFor([&] { return frame->edtCompany->hasFocus(); }));
    QTest::keyClicks(frame->edtCompany, QStringLiteral("Nova Trading"));
    QTest::keyClick(frame->edtCompany, Qt::Key_Tab);
    EXPECT_TRUE(waitFor([&] { return frame->chkCreateCompany->isChecked(); }));
    TCallDetails d = frame->GetDetails();
    EXPECT_TRUE(d.CreateContact);
    EXPECT_EQ(d.ContactName, QStringLiteral("Nobody Known"));
    EXPECT_TRUE(d.CreateCompany);
    EXPECT_EQ(d.CompanyName, QStringLiteral("Nova Trading"));

    // a known company typed and left: found, nothing to create
    frame->edtCompany->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(waitFor([&] { return frame->edtCompany->hasFocus(); }));
    frame->edtCompany->clearEditText();
    QTest::keyClicks(frame->edtCompany, QStringLiteral("beta"));
    QTest::keyClick(frame->edtCompany, Qt::Key_Tab);
    EXPECT_TRUE(waitFor([&] { return !frame->chkCreateCompany->isChecked(); }));
    EXPECT_EQ(frame->CompanyID(), 51);
    frame->Close();
}

TEST_F(CallViewsTest, ABurstOfLineEventsAsksTheServerLittle)
{
    SimulatorProcess server;
    ASSERT_TRUE(server.start());
    TCallProcessor* p = connectTo(server);
    ASSERT_TRUE(p->IsConnected(true));
    p->SetOperatorStatus(CallCenter::OperatorReady);
    const int call = server.commandValue(QStringLiteral("incoming 101 204"));
    ASSERT_TRUE(waitFor([&] { return frameOf(p, call) != nullptr; }));
    TfmCallDetails* tab = frameOf(p, call);
    ASSERT_TRUE(waitFor([&] { return !p->RefreshPending(); }));
    int states = 0;
    QObject::connect(p, &TCallProcessor::callEventArrived, p, [&](int type, int) {
        if (type == CallCenter::CallState)
            ++states;
    });
    constexpr int kEvents = 2000;
    const int before = server.commandValue(QStringLiteral("requests"));
    ASSERT_EQ(server.command(QStringLiteral("burst 101 %1").arg(kEvents)).value(0), QStringLiteral("ok"));
    ASSERT_TRUE(waitFor([&] { return states == kEvents && !p->RefreshPending(); }, 60000));
    const int asked = server.commandValue(QStringLiteral("requests")) - before;
    EXPECT_LE(asked, 2 * kEvents) << "one refresh a frame, asking only about the tab's call";
    EXPECT_GT(asked, 0) << "the tab's call was among them: it is read again";
    // the tab shows what the server says: still ringing
    EXPECT_TRUE(tab->btnConnect->isEnabled());
    EXPECT_FALSE(tab->btnComplete->isEnabled());
    // the call answered: the tab follows the events
    server.command(QStringLiteral("answer %1").arg(call));
    EXPECT_TRUE(waitFor([&] { return tab->btnComplete->isEnabled() && tab->Sheet()->highlighted(); }));
    // typing in the tab asks the server nothing
    const int typedBefore = server.commandValue(QStringLiteral("requests"));
    tab->edtSubject->setText(QStringLiteral("Subject"));
    tab->edtContact->setEditText(QStringLiteral("Someone"));
    EXPECT_EQ(server.commandValue(QStringLiteral("requests")), typedBefore);
}

TEST_F(CallViewsTest, AfterALossOkReconnectsWithOneOperatorAndTheTabsFollow)
{
    struct Case
    {
        const char* name;
        bool restart; // killed and started again on its port, else stopped and continued
    };
    const Case cases[] = {{"stopped for a while (SIGSTOP, SIGCONT)", false}, {"killed and restarted", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatorProcess server;
        ASSERT_TRUE(server.start());
        TCallProcessor* p = connectTo(server);
        ASSERT_TRUE(p->IsConnected(true));
        // the status the server reports is the one pressed
        EXPECT_TRUE(waitFor([&] { return frmMain->Command(QStringLiteral("ccOperatorReady"))->isChecked(); }));
        const int call = server.commandValue(QStringLiteral("incoming 101 204"));
        ASSERT_TRUE(waitFor([&] { return frameOf(p, call) != nullptr; }));
        QPointer<TfmCallDetails> tab = frameOf(p, call);
        server.command(QStringLiteral("answer %1").arg(call));
        ASSERT_TRUE(waitFor([&] { return tab->btnHold->isEnabled() && tab->Sheet()->highlighted(); }));

        // the server goes: the tab no longer offers what needs it
        p->SetCheckInterval(200);
        std::unique_ptr<SimulatorProcess> again;
        const quint16 port = server.port();
        if (c.restart)
            server.kill();
        else
            ASSERT_EQ(::kill(pid_t(server.pid()), SIGSTOP), 0);
        ASSERT_TRUE(waitFor([&] { return p->IsLost(); }, 15000));
        EXPECT_TRUE(waitFor([&] {
            return !tab->btnHold->isEnabled() && !tab->btnTransfer->isEnabled() && !tab->acnHold->isEnabled()
                   && !tab->Sheet()->highlighted();
        }));
        EXPECT_EQ(statusText(), tr("ccCallCenterConnectionLost"));

        // it comes back
        if (c.restart) {
            again = startOnPort(port);
            ASSERT_TRUE(again->isRunning());
        } else {
            ASSERT_EQ(::kill(pid_t(server.pid()), SIGCONT), 0);
        }
        SimulatorProcess& now = c.restart ? *again : server;

        // OK in the options without a change opens the line again; the
        // device field names that line, and the list, asked for before OK,
        // comes from the server that is back with the line still chosen
        m_driver.onOtherModal = [](QWidget* dialog) {
            if (auto* options = qobject_cast<TfrmCallCenterOptions*>(dialog)) {
                EXPECT_EQ(options->edtTapiDevices->currentText(), QStringLiteral("Line 1"));
                EXPECT_EQ(options->edtTapiDevices->currentData().toInt(), 101);
                options->LoadLines();
                EXPECT_GT(options->edtTapiDevices->count(), 1) << "the server's lines";
                EXPECT_EQ(options->edtTapiDevices->currentData().toInt(), 101);
                options->btnOK()->click();
            } else {
                static_cast<QDialog*>(dialog)->reject();
            }
        };
        run(QStringLiteral("Call centre options"));
        m_driver.onOtherModal = nullptr;
        EXPECT_TRUE(waitFor([&] { return p->IsConnected(true); })) << m_driver.messages.join(u'\n').toStdString();
        EXPECT_TRUE(commandsEnabled());
        EXPECT_NE(statusText(), tr("ccCallCenterConnectionLost"));
        EXPECT_TRUE(frmMain->Command(QStringLiteral("ccOperatorReady"))->isChecked());
        // one operator of ours on the server: the one from before the loss was signed off
        CallCenter::Operators_var operators = p->GetOperators();
        ASSERT_FALSE(CORBA::is_nil(operators));
        EXPECT_EQ(operators->GetItemsCount(), 1) << now.journal().join(u'\n').toStdString();
        EXPECT_TRUE(m_driver.messages.isEmpty()) << m_driver.messages.join(u'\n').toStdString();
        m_driver.messages.clear();
        if (tab)
            tab->Close();
        ASSERT_TRUE(waitFor([&] { return tab.isNull(); }));
        FreeCallProcessor();
    }
}

// The call centre turned off in its options while its server is lost: the
// status bar no longer says a connection is lost, as there is none to lose,
// and no box tells anything.
TEST_F(CallViewsTest, TurningTheCallCentreOffEndsTheLineThatToldItsLoss)
{
    SimulatorProcess server;
    ASSERT_TRUE(server.start());
    TCallProcessor* p = connectTo(server);
    ASSERT_TRUE(p->IsConnected(true));
    p->SetCheckInterval(200);
    server.kill();
    ASSERT_TRUE(waitFor([&] { return p->IsLost(); }, 15000));
    ASSERT_EQ(statusText(), tr("ccCallCenterConnectionLost"));

    bool turnedOff = false;
    m_driver.onOtherModal = [&](QWidget* dialog) {
        auto* options = qobject_cast<TfrmCallCenterOptions*>(dialog);
        if (!options) {
            static_cast<QDialog*>(dialog)->reject();
            return;
        }
        QCheckBox* enable = options->cbEnableCallCenter;
        QStyleOptionButton look;
        look.initFrom(enable);
        const QPoint square = enable->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &look, enable).center();
        QTest::mouseClick(enable, Qt::LeftButton, {}, square);
        turnedOff = !enable->isChecked();
        QTest::mouseClick(options->btnOK(), Qt::LeftButton);
    };
    run(QStringLiteral("Call centre options"));
    m_driver.onOtherModal = nullptr;
    ASSERT_TRUE(turnedOff);
    EXPECT_FALSE(p->Enabled);
    EXPECT_FALSE(p->IsConnected(true));
    EXPECT_NE(statusText(), tr("ccCallCenterConnectionLost")) << "the loss of a connection turned off";
    EXPECT_TRUE(m_driver.messages.isEmpty()) << m_driver.messages.join(u'\n').toStdString();
    FreeCallProcessor();
}

// A program of this user on this computer that was killed left its operator
// on the server, its listener gone; the next login signs it off, so that the
// server routes no call to it.
TEST_F(CallViewsTest, AKilledProgramsOperatorIsSignedOffAtTheNextLogin)
{
    struct Silent : IBaseEvents
    {
        void DoError(const QString&) override {}
        void DoChange() override {}
    };
    SimulatorProcess server;
    ASSERT_TRUE(server.start());
    TCallProcessor* p = connectTo(server);
    ASSERT_TRUE(p->IsConnected(true));
    CallCenterGlobals& g = callCenterGlobals();
    const auto operatorCount = [&] {
        CallCenter::Operators_var operators = p->GetOperators();
        return CORBA::is_nil(operators) ? -1 : int(operators->GetItemsCount());
    };
    ASSERT_EQ(operatorCount(), 1);

    // another program of the same user here, killed: its listener gone
    // without a word to the server
    {
        CallCenterSession killed(g.CCOrb, g.CCEnvironment);
        killed.RegisterOperator(CurrentUserID, QStringLiteral("Administrator"), GetLocalComputerName(),
                                std::make_shared<Silent>(), QStringLiteral("refused"));
        killed.SignOff(false);
    }
    ASSERT_EQ(operatorCount(), 2);
    ASSERT_TRUE(p->Connect(101));
    EXPECT_EQ(operatorCount(), 1) << server.journal().join(u'\n').toStdString();
    FreeCallProcessor();
}

// A storm of server errors never stacks boxes: those that come while one is
// shown follow in one box, each text once.
TEST_F(CallViewsTest, AStormOfServerErrorsShowsInOneBoxAfterTheFirst)
{
    SimulatorProcess server;
    ASSERT_TRUE(server.start());
    TCallProcessor* p = connectTo(server);
    ASSERT_TRUE(p->IsConnected(true));
    m_driver.messages.clear();
    // the server keeps its last error, which each event makes the client read
    for (int i = 1; i <= 15; ++i)
        ASSERT_EQ(server.command(QStringLiteral("error Line#101 fault %1").arg(i)), QStringList{QStringLiteral("ok")});
    ASSERT_TRUE(waitFor([&] { return m_driver.messages.join(u'\n').contains(QStringLiteral("fault 15")); }))
        << m_driver.messages.join(u'\n').toStdString();
    // and then a different one
    ASSERT_EQ(server.command(QStringLiteral("error Line#101 another fault")), QStringList{QStringLiteral("ok")});
    ASSERT_TRUE(waitFor([&] { return m_driver.messages.join(u'\n').contains(QStringLiteral("another fault")); }));
    EXPECT_LE(m_driver.messages.size(), 3) << m_driver.messages.join(u'\n').toStdString();
    EXPECT_EQ(m_driver.messages.join(u'\n').count(QStringLiteral("fault 15")), 1)
        << m_driver.messages.join(u'\n').toStdString();
    FreeCallProcessor();
}

// A stored number with an extension is dialled without it (the extension is
// for the person who answers), as is a typed one.
TEST_F(CallViewsTest, NumbersWithAnExtensionAreDialledWithoutIt)
{
    SimulatorProcess server;
    ASSERT_TRUE(server.start());
    QSqlQuery sql(m_db.connection().database());
    // a row written before extensions were split off keeps their digits
    ASSERT_TRUE(sql.exec(QString::fromUtf8("INSERT INTO cm_ContactPhone (Contact_id, Phone, OptimizedPhone) "
                                           "VALUES (69, '+7 (812) 555-01-99 доб. 123', '78125550199123')")));
    TCallProcessor* p = connectTo(server);
    ASSERT_TRUE(p->IsConnected(true));
    p->ShowDialFrame(0, TDialSubjectType::dsEmployee, 69, QString(), -1);
    TfmCallCenterDial* dial = fmCallCenterDial;
    ASSERT_NE(dial, nullptr);
    EXPECT_EQ(dial->GetPhone(), QStringLiteral("78125550199"));
    QTest::mouseClick(dial->btnDial, Qt::LeftButton);
    EXPECT_TRUE(server.waitForJournal(QStringLiteral("Line#101.Dial(0, \"78125550199\", -1)")))
        << server.journal().join(u'\n').toStdString();
    ASSERT_TRUE(waitFor([&] { return dial->CallID() > 0; }));
    server.command(QStringLiteral("finish %1").arg(dial->CallID()));
    p->CloseDialFrame(0, true);
    ASSERT_TRUE(waitFor([&] { return fmCallCenterDial == nullptr; }));

    p->ShowDialFrame(0, TDialSubjectType::dsPhoneNumber, -1, QString(), -1);
    dial = fmCallCenterDial;
    ASSERT_NE(dial, nullptr);
    dial->edPhoneNumber->setFocus();
    QTest::keyClicks(dial->edPhoneNumber, QStringLiteral("8 (812) 555-01-99 ext. 7"));
    dial->UpdateContents();
    QTest::mouseClick(dial->btnDial, Qt::LeftButton);
    EXPECT_TRUE(server.waitForJournal(QStringLiteral("Line#101.Dial(0, \"8 (812) 555-01-99\", -1)")))
        << server.journal().join(u'\n').toStdString();
    ASSERT_TRUE(waitFor([&] { return dial->CallID() > 0; }));
    server.command(QStringLiteral("finish %1").arg(dial->CallID()));
    p->CloseDialFrame(0, true);
    ASSERT_TRUE(waitFor([&] { return fmCallCenterDial == nullptr; }));
    FreeCallProcessor();
}

// A server restarted during two calls numbers its calls from 1 again. The
// tabs of the calls from before serve only for registering what was typed:
// a new call with an old id gets a tab of its own, and an old tab's End call
// reaches nothing on the new server (it would hang up another caller).
TEST_F(CallViewsTest, TabsFromBeforeARestartNeverTakeOverOrHangUpTheNewServersCalls)
{
    SimulatorProcess server;
    ASSERT_TRUE(server.start());
    TCallProcessor* p = connectTo(server);
    ASSERT_TRUE(p->IsConnected(true));
    const int first = server.commandValue(QStringLiteral("incoming 101 4951234567"));
    ASSERT_TRUE(waitFor([&] { return frameOf(p, first) != nullptr; }));
    QPointer<TfmCallDetails> old = frameOf(p, first);
    const int second = server.commandValue(QStringLiteral("incoming 101 4957654321"));
    ASSERT_TRUE(waitFor([&] { return frameOf(p, second) != nullptr; }));
    QPointer<TfmCallDetails> oldSecond = frameOf(p, second);
    for (const auto& [box, text] : {std::pair{old->edtContact, "Typed Person"}, std::pair{old->edtCompany, "Typed Firm"}}) {
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier); // what the number found is typed over
        QTest::keyClicks(box, QString::fromLatin1(text));
    }

    std::unique_ptr<SimulatorProcess> again = restart(server, p);
    ASSERT_TRUE(again);

    // the new server's first call has the id of the old first one
    const int fresh = again->commandValue(QStringLiteral("incoming 101 4951234567"));
    ASSERT_EQ(fresh, first);
    ASSERT_TRUE(waitFor([&] { return frameOf(p, fresh) != nullptr; }));
    TfmCallDetails* tab = frameOf(p, fresh);
    EXPECT_NE(tab, old.data());
    ASSERT_FALSE(old.isNull());
    EXPECT_EQ(old->edtContact->currentText(), QStringLiteral("Typed Person"));
    EXPECT_EQ(old->edtCompany->currentText(), QStringLiteral("Typed Firm"));
    // the old tabs show their calls as ended and offer nothing of the server
    EXPECT_FALSE(old->btnConnect->isEnabled());
    EXPECT_FALSE(old->btnHold->isEnabled());

    // End call on the old tabs: nothing reaches the new server
    const qsizetype before = again->journal().size();
    for (QPointer<TfmCallDetails> stale : {old, oldSecond}) {
        ASSERT_FALSE(stale.isNull());
        QTest::mouseClick(stale->btnComplete, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return stale.isNull(); }));
    }
    // the command to the new server after them is the only one it sees
    again->command(QStringLiteral("answer %1").arg(fresh));
    ASSERT_TRUE(waitFor([&] { return tab->Sheet()->highlighted(); }));
    for (const QString& entry : again->journal().mid(before))
        EXPECT_FALSE(entry.contains(QStringLiteral("CancelDial")) || entry.contains(QStringLiteral("CompleteTransfer")))
            << entry.toStdString();
    EXPECT_EQ(frameOf(p, fresh), tab);
    tab->Close();
    FreeCallProcessor();
}

// Each call registers into its own task, across a server restart that gives
// its ids to other calls: a call dialled from a task and ended unregistered
// leaves nothing for the next call of its id; a tab from before the restart
// registers what was typed in it into a task of its own while a call of the
// new server with its id is live, and asks and tells that server nothing.
TEST_F(CallViewsTest, CallsAcrossARestartRegisterIntoTheirOwnTasks)
{
    addTaskDictionaries();
    QSqlQuery sql(m_db.connection().database());
    for (const char* statement :
         {"INSERT INTO cm_Contact (id, Name, isWorker, Company_id) VALUES (71, 'Кузнецов', 0, 50)",
          "INSERT INTO cm_ContactPhone (Contact_id, Phone, PhoneType_id, OptimizedPhone) "
          "VALUES (71, '+7 916 111-22-33', 34, '79161112233')",
          "INSERT INTO cm_ContactPhone (Contact_id, Phone, PhoneType_id, OptimizedPhone) "
          "VALUES (67, '+7 495 777-00-11', 34, '74957770011')"})
        ASSERT_TRUE(sql.exec(QString::fromUtf8(statement))) << statement << sql.lastError().text().toStdString();
    sql.prepare(QStringLiteral("INSERT INTO cm_Task (id, Name, Type_id, TaskState_ID, Manager_ID, StartDateTime, "
                               "EndDateTime, Description, isTask, isAppointment, Priority_id) "
                               "VALUES (70, ?, 31, 32, ?, ?, ?, 'old', 1, 0, 35)"));
    sql.addBindValue(QStringLiteral("Перезвонить Кузнецову"));
    sql.addBindValue(adminId());
    sql.addBindValue(QStringLiteral("2020-01-01 10:00:00"));
    sql.addBindValue(QStringLiteral("2020-01-01 11:00:00"));
    ASSERT_TRUE(sql.exec()) << sql.lastError().text().toStdString();
    ASSERT_TRUE(sql.exec(QStringLiteral("INSERT INTO cm_ContactInTask (Task_id, Contact_id) VALUES (70, 71)")));
    sql.finish();
    const auto task70Untouched = [&] {
        return count(QStringLiteral("SELECT count(*) FROM cm_Task WHERE id = 70 AND Description = 'old'")) == 1
               && count(QStringLiteral("SELECT count(*) FROM cm_ContactInTask WHERE Task_id = 70")) == 1
               && count(QStringLiteral("SELECT count(*) FROM cm_ContactInTask WHERE Task_id = 70 AND Contact_id = 71")) == 1;
    };
    const auto taskOf = [&](const QString& subject, int* contact) {
        QSqlQuery q(m_db.connection().database());
        q.prepare(QStringLiteral("SELECT cm_Task.id, cm_ContactInTask.Contact_id FROM cm_Task LEFT JOIN cm_ContactInTask "
                                 "ON cm_ContactInTask.Task_id = cm_Task.id WHERE cm_Task.Name = ?"));
        q.addBindValue(subject);
        int id = -1, rows = 0;
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        for (; q.next(); ++rows) {
            id = q.value(0).toInt();
            *contact = q.value(1).toInt();
        }
        return rows == 1 ? id : -1;
    };

    SimulatorProcess server;
    ASSERT_TRUE(server.start());
    TCallProcessor* p = connectTo(server, kRegistration);
    ASSERT_TRUE(p->IsConnected(true)) << m_driver.messages.join(u'\n').toStdString();
    frmMain->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frmMain));
    // dials the task's participant from the dial panel; his call connects
    const auto dialTask = [&](SimulatorProcess& on) -> TfmCallDetails* {
        p->DialTask(70);
        TfmCallCenterDial* dial = fmCallCenterDial;
        EXPECT_NE(dial, nullptr);
        if (!dial)
            return nullptr;
        QTest::mouseClick(dial->btnDial, Qt::LeftButton);
        EXPECT_TRUE(on.waitForJournal(QStringLiteral("Line#101.Dial(0, \"79161112233\", 70)")))
            << on.journal().join(u'\n').toStdString();
        int call = 0;
        EXPECT_TRUE(waitFor([&] { return dial && (call = dial->CallID()) > 0; }));
        on.command(QStringLiteral("connect %1").arg(call));
        EXPECT_TRUE(waitFor([&] { return frameOf(p, call) != nullptr; }));
        TfmCallDetails* tab = frameOf(p, call);
        if (tab) {
            EXPECT_EQ(tab->edtSubject->text(), QStringLiteral("Перезвонить Кузнецову")) << "the task's own name";
        }
        return tab;
    };
    const auto answer = [&](SimulatorProcess& on, const QString& number) -> TfmCallDetails* {
        const int call = on.commandValue(QStringLiteral("incoming 101 ") + number);
        EXPECT_TRUE(waitFor([&] { return frameOf(p, call) != nullptr; }));
        TfmCallDetails* tab = frameOf(p, call);
        if (!tab)
            return nullptr;
        QTest::mouseClick(tab->btnConnect, Qt::LeftButton);
        EXPECT_TRUE(waitFor([&] { return tab->btnCompleteAndCreate->isEnabled() && tab->Sheet()->highlighted(); }));
        return tab;
    };

    // before the restart: a call dialled from the task, ended unregistered
    QPointer<TfmCallDetails> unregistered = dialTask(server);
    ASSERT_TRUE(unregistered);
    const int taskCall = unregistered->CallID();
    server.command(QStringLiteral("finish %1").arg(taskCall));
    QTest::mouseClick(unregistered->btnComplete, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return unregistered.isNull(); }));
    // and Иванов's call, answered and written about
    QPointer<TfmCallDetails> ivanov = answer(server, QStringLiteral("74957770011"));
    ASSERT_TRUE(ivanov);
    EXPECT_EQ(ivanov->edtContact->currentText(), QStringLiteral("Иванов"));
    clickAndType(ivanov->edtSubject, QStringLiteral("Счёт Иванова"));
    clickAndType(ivanov->edtContent, QStringLiteral("Просит счёт"));

    std::unique_ptr<SimulatorProcess> again = restart(server, p);
    ASSERT_TRUE(again);
    EditorOk editor;
    m_driver.onOtherModal = [](QWidget*) {};

    // the new server's call with the id of the unregistered task call gets
    // a task of its own
    TfmCallDetails* complaint = answer(*again, QStringLiteral("55512"));
    ASSERT_NE(complaint, nullptr);
    ASSERT_EQ(complaint->CallID(), taskCall);
    clickAndType(complaint->edtSubject, QStringLiteral("Жалоба Беты"));
    m_driver.answers = {mbYes}; // the call is active: ended first
    QTest::mouseClick(complaint->btnCompleteAndCreate, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return editor.shown == 1 && frameOf(p, taskCall) == nullptr; }, 15000))
        << m_driver.messages.join(u'\n').toStdString();
    int participant = 0;
    const int complaintTask = taskOf(QStringLiteral("Жалоба Беты"), &participant);
    EXPECT_GT(complaintTask, 0);
    EXPECT_NE(complaintTask, 70);
    EXPECT_EQ(participant, 63);
    EXPECT_TRUE(task70Untouched());

    // the task dialled again: the new server's call has the id of Иванов's
    TfmCallDetails* kuznetsov = dialTask(*again);
    ASSERT_NE(kuznetsov, nullptr);
    ASSERT_FALSE(ivanov.isNull());
    ASSERT_EQ(kuznetsov->CallID(), ivanov->CallID());

    // Иванов's tab registers into a task of its own; the new server is
    // neither asked nor told anything
    again->command(QStringLiteral("ping")); // the journal so far arrives with the answer
    const qsizetype before = again->journal().size();
    showTab(ivanov);
    QTest::mouseClick(ivanov->btnCompleteAndCreate, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return editor.shown == 2 && ivanov.isNull(); }, 15000))
        << m_driver.messages.join(u'\n').toStdString();
    const int ivanovTask = taskOf(QStringLiteral("Счёт Иванова"), &participant);
    EXPECT_GT(ivanovTask, 0);
    EXPECT_NE(ivanovTask, 70);
    EXPECT_EQ(participant, 67);
    EXPECT_TRUE(task70Untouched());
    again->command(QStringLiteral("ping")); // the journal so far arrives with the answer
    for (const QString& entry : again->journal().mid(before))
        for (const char* told : {"TaskID", "WriteLog", "CancelDial", "CompleteTransfer", "Operator#", "SetCallNote"})
            EXPECT_FALSE(entry.contains(QLatin1String(told))) << entry.toStdString();

    // Кузнецов's call still registers into the task it was dialled from, once
    showTab(kuznetsov);
    const int kuznetsovCall = kuznetsov->CallID();
    m_driver.answers = {mbYes};
    QTest::mouseClick(kuznetsov->btnCompleteAndCreate, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return editor.shown == 3 && frameOf(p, kuznetsovCall) == nullptr; }, 15000))
        << m_driver.messages.join(u'\n').toStdString();
    EXPECT_TRUE(again->waitForJournal(QStringLiteral("Line#101.WriteLog(LogTaskCreated, %1, 70)").arg(kuznetsovCall)))
        << again->journal().join(u'\n').toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM cm_Task")), 3) << "no task twice";
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM cm_ContactInTask WHERE Task_id = 70")), 1);
    FreeCallProcessor();
}

// A call dialled from a task is written into that task. What the operator
// typed into its tab goes into the task; what he left as the tab showed it
// (the task's name, notes and additional values, read when the call
// connected) is not written back over what another user stored meanwhile.
TEST_F(CallViewsTest, ACallWritesIntoItsTaskOnlyWhatTheOperatorChanged)
{
    addTaskDictionaries();
    QSqlQuery sql(m_db.connection().database());
    const auto run = [&](const QString& statement) {
        ASSERT_TRUE(sql.exec(statement)) << statement.toStdString() << sql.lastError().text().toStdString();
    };
    run(QStringLiteral("INSERT INTO cm_Contact (id, Name, isWorker, Company_id) VALUES (71, 'Kuznetsov', 0, 50)"));
    run(QStringLiteral("INSERT INTO cm_ContactPhone (Contact_id, Phone, PhoneType_id, OptimizedPhone) "
                       "VALUES (71, '+7 916 111-22-33', 34, '79161112233')"));
    // two additional fields of every task: the operator types into one only
    run(QStringLiteral("INSERT INTO cm_AddInfoType (id, Code, Name, FieldDataType, DataType, IsDefault) "
                       "VALUES (80, 'TOPIC', 'Topic', 1, 4, 1)"));
    run(QStringLiteral("INSERT INTO cm_AddInfoType (id, Code, Name, FieldDataType, DataType, IsDefault) "
                       "VALUES (81, 'AREA', 'Area', 1, 4, 1)"));
    run(QStringLiteral("INSERT INTO cm_admAddInfoTypeRight (Subj_id, Contact_id, CanRead, CanWrite) "
                       "SELECT id, %1, 1, 1 FROM cm_AddInfoType WHERE id IN (80, 81)")
            .arg(adminId()));
    for (const int task : {70, 72}) {
        run(QStringLiteral("INSERT INTO cm_Task (id, Name, Type_id, TaskState_ID, Manager_ID, StartDateTime, "
                           "EndDateTime, Description, isTask, isAppointment, Priority_id) VALUES "
                           "(%1, 'Call back', 31, 32, %2, '2020-01-01 10:00:00', '2020-01-01 11:00:00', 'As agreed', "
                           "1, 0, 35)")
                .arg(task)
                .arg(adminId()));
        run(QStringLiteral("INSERT INTO cm_ContactInTask (Task_id, Contact_id) VALUES (%1, 71)").arg(task));
        run(QStringLiteral("INSERT INTO cm_TaskInfo (Subj_id, InfoType_id, StringValue) VALUES (%1, 80, 'Pricing')")
                .arg(task));
        run(QStringLiteral("INSERT INTO cm_TaskInfo (Subj_id, InfoType_id, StringValue) VALUES (%1, 81, 'North')")
                .arg(task));
    }
    sql.finish();
    const auto text = [&](const QString& select) {
        QSqlQuery q(m_db.connection().database());
        EXPECT_TRUE(q.exec(select) && q.next()) << select.toStdString() << q.lastError().text().toStdString();
        return q.value(0).toString();
    };
    const auto notesOf = [&](int task) {
        QTextDocument notes;
        RtfReader::read(text(QStringLiteral("SELECT Description FROM cm_Task WHERE id = %1").arg(task)).toUtf8(), notes);
        return notes.toPlainText();
    };
    const auto valueOf = [&](int task, int type) {
        return text(QStringLiteral("SELECT StringValue FROM cm_TaskInfo WHERE Subj_id = %1 AND InfoType_id = %2")
                        .arg(task)
                        .arg(type));
    };

    SimulatorProcess server;
    ASSERT_TRUE(server.start());
    TCallProcessor* p = connectTo(server, kRegistration);
    ASSERT_TRUE(p->IsConnected(true)) << m_driver.messages.join(u'\n').toStdString();
    EditorOk editor;
    m_driver.onOtherModal = [](QWidget*) {};

    struct Case
    {
        const char* name;
        int task;
        bool typed; // the subject, the notes and the topic typed into
    };
    int registered = 0;
    for (const Case& c : {Case{"nothing typed", 70, false}, Case{"words typed", 72, true}}) {
        SCOPED_TRACE(c.name);
        frmMain->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frmMain));
        p->DialTask(c.task);
        TfmCallCenterDial* dial = fmCallCenterDial;
        ASSERT_NE(dial, nullptr);
        QTest::mouseClick(dial->btnDial, Qt::LeftButton);
        ASSERT_TRUE(server.waitForJournal(QStringLiteral("Line#101.Dial(0, \"79161112233\", %1)").arg(c.task)))
            << server.journal().join(u'\n').toStdString();
        int call = 0;
        ASSERT_TRUE(waitFor([&] { return (call = dial->CallID()) > 0; }));
        server.command(QStringLiteral("connect %1").arg(call));
        ASSERT_TRUE(waitFor([&] { return frameOf(p, call) != nullptr; }));
        QPointer<TfmCallDetails> tab = frameOf(p, call);
        showTab(tab);
        EXPECT_EQ(tab->edtSubject->text(), QStringLiteral("Call back")) << "the task's own name";
        EXPECT_EQ(tab->edtContent->toPlainText(), QStringLiteral("As agreed")) << "the task's own notes";
        auto* topic = qobject_cast<QLineEdit*>(tab->AddInfoFrame->GetFieldControl(QStringLiteral("TOPIC")));
        ASSERT_NE(topic, nullptr);
        EXPECT_EQ(topic->text(), QStringLiteral("Pricing")) << "the task's own value";

        // another user changes the task while the call goes on
        QSqlQuery other(m_db.connection().database());
        for (const QString& statement :
             {QStringLiteral("UPDATE cm_Task SET Name = 'Renamed elsewhere', Description = 'Noted elsewhere' "
                             "WHERE id = %1"),
              QStringLiteral("UPDATE cm_TaskInfo SET StringValue = 'Set elsewhere' WHERE Subj_id = %1 AND InfoType_id = 80"),
              QStringLiteral("UPDATE cm_TaskInfo SET StringValue = 'South' WHERE Subj_id = %1 AND InfoType_id = 81")})
            ASSERT_TRUE(other.exec(statement.arg(c.task))) << other.lastError().text().toStdString();

        if (c.typed) {
            clickAndType(tab->edtSubject, QStringLiteral(", agreed"));
            clickAndType(tab->edtContent, QStringLiteral(" on Friday"));
            QTest::mouseClick(topic, Qt::LeftButton);
            QTest::keyClick(topic, Qt::Key_A, Qt::ControlModifier);
            typeInto(topic, QStringLiteral("Discount"));
        }
        // the call is active: ended first; notes typed over notes changed
        // meanwhile: written over them
        m_driver.answers = c.typed ? QList<TMsgDlgBtn>{mbYes, mbYes} : QList<TMsgDlgBtn>{mbYes};
        QTest::mouseClick(tab->btnCompleteAndCreate, Qt::LeftButton);
        ++registered;
        ASSERT_TRUE(waitFor([&] { return editor.shown == registered && tab.isNull(); }, 15000))
            << m_driver.messages.join(u'\n').toStdString();

        if (c.typed) {
            EXPECT_EQ(text(QStringLiteral("SELECT Name FROM cm_Task WHERE id = %1").arg(c.task)),
                      QStringLiteral("Call back, agreed"));
            EXPECT_EQ(notesOf(c.task), QStringLiteral("As agreed on Friday"));
            EXPECT_EQ(valueOf(c.task, 80), QStringLiteral("Discount"));
        } else {
            EXPECT_EQ(text(QStringLiteral("SELECT Name FROM cm_Task WHERE id = %1").arg(c.task)),
                      QStringLiteral("Renamed elsewhere"));
            EXPECT_EQ(notesOf(c.task), QStringLiteral("Noted elsewhere"));
            EXPECT_EQ(valueOf(c.task, 80), QStringLiteral("Set elsewhere"));
        }
        EXPECT_EQ(valueOf(c.task, 81), QStringLiteral("South")) << "a value nobody typed in the tab";
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM cm_Task")), 2) << "the call went into its task";
    }
    FreeCallProcessor();
}

// What the operator dialled from the panel belongs to that dial: a call he
// then makes on the phone itself (lifting the handset, dialling there) is
// nobody's, whether the dial ended unanswered or its server died before the
// dial connected; a panel from before a restart never takes the new server's
// call. The dialled call itself still gets its contact.
TEST_F(CallViewsTest, TheContactDialledBelongsOnlyToItsOwnCall)
{
    SimulatorProcess server;
    ASSERT_TRUE(server.start());
    TCallProcessor* p = connectTo(server);
    ASSERT_TRUE(p->IsConnected(true));
    SimulatorProcess* on = &server;
    std::unique_ptr<SimulatorProcess> again;
    // Ivan Smith dialled from the panel, with the mouse; the server's call id
    const auto dialSmith = [&]() -> int {
        p->ShowDialFrame(0, TDialSubjectType::dsContact, 60, QString(), -1);
        TfmCallCenterDial* dial = fmCallCenterDial;
        EXPECT_NE(dial, nullptr);
        if (!dial)
            return 0;
        QTest::mouseClick(dial->btnDial, Qt::LeftButton);
        EXPECT_TRUE(on->waitForJournal(QStringLiteral("Line#101.Dial(0, \"74951234567\", -1)")))
            << on->journal().join(u'\n').toStdString();
        int call = 0;
        EXPECT_TRUE(waitFor([&] { return fmCallCenterDial == dial && (call = dial->CallID()) > 0; }));
        return call;
    };
    // a call made on the phone itself: the handset, a number dialled there,
    // answered; its tab
    const auto callFromTheHandset = [&]() -> TfmCallDetails* {
        const int call = on->commandValue(QStringLiteral("handset 101"));
        EXPECT_TRUE(waitFor([&] { return fmCallCenterDial && fmCallCenterDial->CallID() == call; }))
            << "the handset's call has a dial panel";
        p->Line()->Dial(call, "5550002", -1);
        EXPECT_TRUE(waitFor([&] { return fmCallCenterDial && fmCallCenterDial->GetPhone() == QStringLiteral("5550002"); }));
        on->command(QStringLiteral("connect %1").arg(call));
        EXPECT_TRUE(waitFor([&] { return frameOf(p, call) != nullptr; }));
        return frameOf(p, call);
    };
    const auto endCall = [&](TfmCallDetails* tab) {
        QPointer<TfmCallDetails> alive(tab);
        m_driver.answers = {mbYes}; // the call is active: ended
        QTest::mouseClick(tab->btnComplete, Qt::LeftButton);
        EXPECT_TRUE(waitFor([&] { return alive.isNull(); }));
    };

    // the dialled call connects: it is Ivan Smith's
    const int dialled = dialSmith();
    on->command(QStringLiteral("connect %1").arg(dialled));
    ASSERT_TRUE(waitFor([&] { return frameOf(p, dialled) != nullptr; }));
    EXPECT_EQ(frameOf(p, dialled)->ContactID(), 60);
    endCall(frameOf(p, dialled));

    struct Case
    {
        const char* name;
        std::function<void(int dialled)> endTheDial;
    };
    const Case cases[] = {
        {"the dial finished unanswered",
         [&](int call) {
             on->command(QStringLiteral("finish %1").arg(call));
             EXPECT_TRUE(waitFor([&] { return fmCallCenterDial == nullptr; })) << "the panel closes with it";
         }},
        {"the server restarted before the dial connected",
         [&](int) {
             QPointer<TfmCallCenterDial> old = fmCallCenterDial;
             again = restart(server, p);
             ASSERT_TRUE(again);
             on = again.get();
             const int fresh = on->commandValue(QStringLiteral("handset 101"));
             ASSERT_TRUE(waitFor([&] { return fmCallCenterDial && fmCallCenterDial->CallID() == fresh; }));
             EXPECT_TRUE(old.isNull()) << "the old panel does not take the new server's call";
             on->command(QStringLiteral("finish %1").arg(fresh));
             ASSERT_TRUE(waitFor([&] { return fmCallCenterDial == nullptr; }));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.endTheDial(dialSmith());
        if (HasFatalFailure())
            return;
        TfmCallDetails* tab = callFromTheHandset();
        ASSERT_NE(tab, nullptr);
        EXPECT_LE(tab->ContactID(), 0);
        EXPECT_LE(tab->CompanyID(), 0);
        EXPECT_LE(tab->GetDetails().ContactID, 0) << "registration would give the call to Ivan Smith";
        EXPECT_FALSE(tab->Sheet()->caption().contains(QStringLiteral("Ivan Smith")));
        endCall(tab);
    }
    FreeCallProcessor();
}

// A caller number longer than the phone list holds, registered with "Add
// phone" for a contact and his company: the phone is skipped with a plain
// message, and the call is registered all the same.
TEST_F(CallViewsTest, ACallerNumberThePhoneListRefusesIsSkippedAndTheCallRegistered)
{
    addTaskDictionaries();
    SimulatorProcess server;
    ASSERT_TRUE(server.start());
    TCallProcessor* p = connectTo(server, kRegistration);
    ASSERT_TRUE(p->IsConnected(true));
    EditorOk editor;
    m_driver.onOtherModal = [](QWidget*) {};
    TCallDetails call;
    call.CallID = 7;
    call.Phone = QStringLiteral("1234567890").repeated(4) + QStringLiteral("1234"); // 44 digits, nobody's
    call.AddPhone = true;
    call.ContactID = 60;
    call.CompanyID = 50;
    call.Subject = QStringLiteral("Длинный номер");
    call.StartTime = QDateTime::currentDateTime().addSecs(-60);
    call.EndTime = QDateTime::currentDateTime();
    EXPECT_TRUE(p->RegisterCall(call));
    EXPECT_EQ(editor.shown, 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM cm_Task WHERE Name = 'Длинный номер'")), 1);
    // a plain box that says the phone was not added and why, and that the
    // call was registered; no error report
    const QStringList told = m_driver.messages.filter(QStringLiteral("44"));
    ASSERT_EQ(told.size(), 1) << m_driver.messages.join(u'\n').toStdString();
    EXPECT_EQ(m_driver.reports, 0);
    EXPECT_EQ(told[0], tr("msgCallPhoneNotAdded").arg(tr("msgFieldValueTooLongReason").arg(tr("Phone")).arg(44).arg(30))
                                        + u'\n' + tr("msgCallRegistered"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM cm_ContactPhone WHERE Contact_id = 60")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM cm_CompanyPhone WHERE Company_id = 50")), 1);
    FreeCallProcessor();
}

// A caller whose number is longer than the phone list holds and is nobody's,
// registered from his tab with "Add phone" ticked: the contact or company
// the operator chose on the tab, before or after answering, is the one the
// call's task gets; the phone is skipped with one plain box that says it was
// not added, why, and that the call was registered.
TEST_F(CallViewsTest, AnOverLongCallerNumberIsSkippedAndTheCallRegisteredWithWhatTheOperatorChose)
{
    addTaskDictionaries();
    SimulatorProcess server;
    ASSERT_TRUE(server.start());
    TCallProcessor* p = connectTo(server, kRegistration);
    ASSERT_TRUE(p->IsConnected(true));
    frmMain->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frmMain));
    EditorOk editor;
    m_driver.onOtherModal = [](QWidget*) {};
    const QString number = QStringLiteral("1234567890").repeated(4) + QStringLiteral("1234"); // 44 digits

    // Types part of a name into a pick box and chooses the entry of the
    // name in its drop-down with the mouse.
    const auto choose = [](TCallPickEdit* box, const QString& typed, const QString& entry) {
        QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, typed);
        QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
        QAbstractItemView* view = box->view();
        ASSERT_TRUE(waitFor([&] { return view->isVisible(); }));
        const int row = box->findText(entry);
        ASSERT_GE(row, 0) << itemsOf(box).join(u',').toStdString();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(row, 0)).center());
        ASSERT_TRUE(waitFor([&] { return !view->isVisible(); }));
    };
    struct Case
    {
        const char* name;
        std::function<void(TfmCallDetails*)> whileRinging, answered;
        int contact, company; // what the task gets (0: none)
    };
    const Case cases[] = {
        {"the contact chosen while it rang: his company follows",
         [&](TfmCallDetails* tab) { choose(tab->edtContact, QStringLiteral("Ivan"), QStringLiteral("Ivan Smith")); },
         {}, 60, 50},
        {"the company chosen after it was answered", {},
         [&](TfmCallDetails* tab) { choose(tab->edtCompany, QStringLiteral("Bet"), QStringLiteral("Beta")); }, 0, 51},
        {"the contact chosen after it was answered, his company chosen while it rang",
         [&](TfmCallDetails* tab) { choose(tab->edtCompany, QStringLiteral("Acm"), QStringLiteral("Acme")); },
         [&](TfmCallDetails* tab) { choose(tab->edtContact, QStringLiteral("Olg"), QStringLiteral("Olga")); }, 61, 50},
    };
    int registered = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = m_driver.messages.size();
        const int call = server.commandValue(QStringLiteral("incoming 101 ") + number);
        ASSERT_TRUE(waitFor([&] { return frameOf(p, call) != nullptr; }));
        QPointer<TfmCallDetails> tab = frameOf(p, call);
        EXPECT_EQ(tab->lblPhoneNumber->text(), number);
        EXPECT_TRUE(tab->chkAddPhone->isVisible() && tab->chkAddPhone->isChecked());
        frmMain->activateWindow(); // back from the last call's task editor
        ASSERT_TRUE(QTest::qWaitForWindowActive(frmMain));
        if (c.whileRinging)
            c.whileRinging(tab);
        QTest::mouseClick(tab->btnConnect, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return tab->btnCompleteAndCreate->isEnabled() && tab->Sheet()->highlighted(); }));
        if (c.answered)
            c.answered(tab);
        clickAndType(tab->edtSubject, QStringLiteral("Длинный номер %1").arg(call)); // a task needs a name
        m_driver.answers = {mbYes}; // the call is active: ended
        QTest::mouseClick(tab->btnCompleteAndCreate, Qt::LeftButton);
        ++registered;
        ASSERT_TRUE(waitFor([&] { return editor.shown == registered && tab.isNull(); }, 15000))
            << m_driver.messages.join(u'\n').toStdString();
        const QString task = QStringLiteral("(SELECT id FROM cm_Task WHERE Name = 'Длинный номер %1')").arg(call);
        EXPECT_EQ(count(QStringLiteral("SELECT coalesce(max(Contact_id), 0) FROM cm_ContactInTask WHERE Task_id = ") + task),
                  c.contact);
        EXPECT_EQ(count(QStringLiteral("SELECT coalesce(Company_id, 0) FROM cm_Task WHERE id = ") + task), c.company);
        // one plain box: the phone skipped and why, the call registered
        const QStringList told = m_driver.messages.mid(before).filter(QStringLiteral("44"));
        ASSERT_EQ(told.size(), 1) << m_driver.messages.mid(before).join(u'\n').toStdString();
        EXPECT_EQ(m_driver.reports, 0);
        EXPECT_EQ(told[0], tr("msgCallPhoneNotAdded").arg(tr("msgFieldValueTooLongReason").arg(tr("Phone")).arg(44).arg(30))
                               + u'\n' + tr("msgCallRegistered"));
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM cm_ContactPhone WHERE OptimizedPhone = '%1'").arg(number)), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM cm_CompanyPhone WHERE OptimizedPhone = '%1'").arg(number)), 0);
    }
    FreeCallProcessor();
}

// Two contacts of one name: the one whose number calls is the one the call
// is registered with, whatever the operator does in the boxes without
// changing the name; the drop-down tells the two apart by their company.
// A name typed while the call rang gives way to the caller's contact when
// the call is answered, and so does the Create box.
TEST_F(CallViewsTest, ACallFromANamesakeIsRegisteredWithHim)
{
    addTaskDictionaries();
    QSqlQuery sql(m_db.connection().database());
    for (const char* statement :
         {"INSERT INTO cm_Contact (id, Name, isWorker, Company_id) VALUES (72, 'Сергей Орлов', 0, 50)",
          "INSERT INTO cm_Contact (id, Name, isWorker, Company_id) VALUES (73, 'Сергей Орлов', 0, 51)",
          "INSERT INTO cm_ContactPhone (Contact_id, Phone, PhoneType_id, OptimizedPhone) "
          "VALUES (73, '+7 (916) 555-44-33', 34, '79165554433')"})
        ASSERT_TRUE(sql.exec(QString::fromUtf8(statement))) << statement << sql.lastError().text().toStdString();
    sql.finish();
    SimulatorProcess server;
    ASSERT_TRUE(server.start());
    TCallProcessor* p = connectTo(server, kRegistration);
    ASSERT_TRUE(p->IsConnected(true));
    frmMain->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frmMain));
    EditorOk editor;
    m_driver.onOtherModal = [](QWidget*) {};
    const QString name = QStringLiteral("Сергей Орлов");

    const auto leaveContactUntyped = [](TfmCallDetails* tab) {
        QTest::mouseClick(tab->edtContact->lineEdit(), Qt::LeftButton);
        EXPECT_TRUE(waitFor([&] { return tab->edtContact->hasFocus(); }));
        QTest::mouseClick(tab->edtSubject, Qt::LeftButton);
        EXPECT_TRUE(waitFor([&] { return tab->edtSubject->hasFocus(); }));
    };
    // the calls whose connection the program has been told and has handled
    QSet<int> connected;
    QObject::connect(p, &TCallProcessor::callEventArrived, p, [&](int type, int call) {
        if (type == CallCenter::IncomingCallConnected)
            connected.insert(call);
    });
    // the second namesake, the caller, chosen in the drop-down of the name shown
    const auto chooseTheCaller = [&](TfmCallDetails* tab) {
        QTest::mouseClick(tab->edtContact->lineEdit(), Qt::LeftButton);
        QTest::keyClick(tab->edtContact, Qt::Key_Down, Qt::AltModifier);
        QAbstractItemView* view = tab->edtContact->view();
        ASSERT_TRUE(waitFor([&] { return view->isVisible(); }));
        QStringList shown;
        for (int i = 0; i < tab->edtContact->count(); ++i)
            if (tab->edtContact->itemText(i) == name)
                shown << tab->edtContact->ShownText(i);
        shown.sort();
        EXPECT_EQ(shown, (QStringList{name + QStringLiteral(" (Acme)"), name + QStringLiteral(" (Beta)")}));
        const int second = tab->edtContact->findData(qlonglong(73));
        ASSERT_GE(second, 0);
        const QRect row = view->visualRect(view->model()->index(second, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row.center());
        ASSERT_TRUE(waitFor([&] { return !view->isVisible(); }));
        QTest::mouseClick(tab->edtSubject, Qt::LeftButton);
    };
    struct Case
    {
        const char* name;
        std::function<void(TfmCallDetails*)> whileRinging, answered;
    };
    const Case cases[] = {
        {"a click into the contact, then into the subject", {}, leaveContactUntyped},
        {"Space and Backspace typed", {},
         [](TfmCallDetails* tab) {
             QTest::mouseClick(tab->edtContact->lineEdit(), Qt::LeftButton);
             QTest::keyClick(tab->edtContact, Qt::Key_Space);
             QTest::keyClick(tab->edtContact, Qt::Key_Backspace);
             QTest::mouseClick(tab->edtSubject, Qt::LeftButton);
         }},
        {"the second namesake chosen in the drop-down", {},
         [&](TfmCallDetails* tab) {
             leaveContactUntyped(tab); // the list now follows the name
             chooseTheCaller(tab);
         }},
        {"a name typed while it rang, then answered",
         [](TfmCallDetails* tab) {
             QTest::mouseClick(tab->edtContact->lineEdit(), Qt::LeftButton);
             QTest::keyClick(tab->edtContact, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClicks(tab->edtContact, QStringLiteral("Nobody Known"));
             QTest::mouseClick(tab->edtSubject, Qt::LeftButton);
             EXPECT_TRUE(waitFor([&] { return tab->chkCreateContact->isChecked(); }));
         },
         [&](TfmCallDetails* tab) {
             // the answered call's event looks the caller up again, and
             // leaves what the operator typed as he typed it
             ASSERT_TRUE(waitFor([&] { return connected.contains(tab->CallID()); }));
             EXPECT_EQ(tab->edtContact->currentText(), QStringLiteral("Nobody Known"));
             EXPECT_TRUE(tab->chkCreateContact->isChecked());
             EXPECT_EQ(tab->ContactID(), -1);
             // he takes the caller himself
             QTest::mouseClick(tab->edtContact->lineEdit(), Qt::LeftButton);
             QTest::keyClick(tab->edtContact, Qt::Key_A, Qt::ControlModifier);
             typeInto(tab->edtContact, name);
             chooseTheCaller(tab);
             EXPECT_FALSE(tab->chkCreateContact->isChecked()) << "the contact shown exists";
         }},
    };
    // The tab comes up with the call's first event; its later ringing events
    // look the caller up again, so typing waits until the ringing is told.
    QSet<int> rang;
    QObject::connect(p, &TCallProcessor::callEventArrived, p, [&](int type, int call) {
        if (type == CallCenter::Ring)
            rang.insert(call);
    });
    int registered = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int call = server.commandValue(QStringLiteral("incoming 101 79165554433"));
        ASSERT_TRUE(waitFor([&] { return frameOf(p, call) != nullptr && rang.contains(call); }));
        QPointer<TfmCallDetails> tab = frameOf(p, call);
        EXPECT_EQ(tab->edtContact->currentText(), name);
        EXPECT_EQ(tab->ContactID(), 73);
        frmMain->activateWindow(); // back from the last call's task editor
        ASSERT_TRUE(QTest::qWaitForWindowActive(frmMain));
        if (c.whileRinging)
            c.whileRinging(tab);
        QTest::mouseClick(tab->btnConnect, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return tab->btnCompleteAndCreate->isEnabled() && tab->Sheet()->highlighted(); }));
        c.answered(tab);
        clickAndType(tab->edtSubject, QStringLiteral("Звонок %1").arg(call)); // a task needs a name
        EXPECT_EQ(tab->ContactID(), 73);
        m_driver.answers = {mbYes};
        QTest::mouseClick(tab->btnCompleteAndCreate, Qt::LeftButton);
        ++registered;
        ASSERT_TRUE(waitFor([&] { return editor.shown == registered && tab.isNull(); }, 15000))
            << m_driver.messages.join(u'\n').toStdString();
        EXPECT_EQ(count(QStringLiteral("SELECT Contact_id FROM cm_ContactInTask WHERE Task_id = "
                                       "(SELECT max(id) FROM cm_Task)")),
                  73);
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM cm_ContactPhone WHERE Contact_id = 72")), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM cm_ContactPhone WHERE Contact_id = 73")), 1);
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM cm_Contact WHERE Name = 'Nobody Known'")), 0);
    }
    FreeCallProcessor();
}

// With the panel as narrow as it goes, the call tab still shows the Add
// phone caption whole (it wraps rather than runs past the panel's edge), and
// a namesake's entry in the drop-down (his name and his company) fits the list.
TEST_F(CallViewsTest, ANarrowCallTabShowsItsWordsWhole)
{
    QSqlQuery sql(m_db.connection().database());
    for (const char* statement :
         {"INSERT INTO cm_Contact (id, Name, isWorker, Company_id) VALUES (72, 'Сергей Орлов', 0, 50)",
          "INSERT INTO cm_Contact (id, Name, isWorker, Company_id) VALUES (73, 'Сергей Орлов', 0, 51)"})
        ASSERT_TRUE(sql.exec(QString::fromUtf8(statement))) << statement << sql.lastError().text().toStdString();
    sql.finish();
    TCallProcessor* p = connect("Enabled=0\n", std::nullopt);
    TfmCallDetails* tab = openCall(p, 1, QStringLiteral("79165554433"));
    ASSERT_NE(tab, nullptr);
    showTab(tab);
    auto* splitter = frmMain->findChild<QSplitter*>(QStringLiteral("splExtra"));
    ASSERT_NE(splitter, nullptr);
    splitter->setSizes({splitter->width(), 0}); // the panel at its narrowest
    TWebPageControl* pages = frmMain->ExtraPageControl();
    ASSERT_TRUE(waitFor([&] { return pages->width() < 250; })) << pages->width();
    QApplication::processEvents();
    // every caption of the tab but the additional information's: the
    // commands, the phone number, the boxes and the fields' names
    const QWidget* addInfo = tab->findChild<QWidget*>(QStringLiteral("AddInfoFrame"));
    int walked = 0;
    for (QWidget* w : tab->findChildren<QWidget*>()) {
        if (!w->isVisible() || (addInfo && addInfo->isAncestorOf(w)))
            continue;
        QString caption;
        if (auto* button = qobject_cast<QToolButton*>(w); button && button->text().size() > 3) {
            caption = button->text();
            // a caption wrapped onto more lines makes its button taller once the layout has run
            EXPECT_TRUE(waitFor([button] {
                return button->width() >= button->sizeHint().width() && button->height() >= button->sizeHint().height();
            })) << caption.toStdString() << ": " << button->width() << 'x' << button->height();
        } else if (auto* box = qobject_cast<QCheckBox*>(w); box && !box->text().isEmpty()) {
            caption = box->text();
            EXPECT_GE(box->width(), box->sizeHint().width()) << caption.toStdString();
        } else if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().isEmpty()) {
            caption = label->text();
            if (label->wordWrap()) {
                EXPECT_GE(label->height(), label->heightForWidth(label->width())) << caption.toStdString();
            } else {
                EXPECT_GE(label->width(), label->sizeHint().width()) << caption.toStdString();
            }
        }
        if (!caption.isEmpty()) {
            ++walked;
            EXPECT_LE(w->mapTo(pages, QPoint(w->width(), 0)).x(), pages->width()) << caption.toStdString();
        }
    }
    EXPECT_GE(walked, 8) << "the commands, the phone number and the boxes with their names";

    const QString name = QStringLiteral("Сергей Орлов");
    clickAndType(tab->edtContact, name);
    QTest::mouseClick(tab->edtSubject, Qt::LeftButton);
    QTest::mouseClick(tab->edtContact->lineEdit(), Qt::LeftButton);
    QTest::keyClick(tab->edtContact, Qt::Key_Down, Qt::AltModifier);
    QAbstractItemView* view = tab->edtContact->view();
    ASSERT_TRUE(waitFor([&] { return view->isVisible(); }));
    ASSERT_EQ(tab->edtContact->count(), 2);
    EXPECT_EQ(tab->edtContact->ShownText(0).left(name.size() + 2), name + QStringLiteral(" ("));
    EXPECT_GE(view->viewport()->width(), view->sizeHintForColumn(0)) << "each entry shown whole";
    tab->edtContact->hidePopup();
    tab->Close();
}

// The key sequences a user can press in a window as it stands, each with
// the commands it reaches: enabled actions and shortcuts of the whole window
// whose widget is shown in it (a menu's through the menu bar or menu that
// shows it). Two commands on one key are what Qt calls an ambiguous shortcut:
// neither runs.
std::map<QString, std::set<QString>> liveShortcuts(QWidget* window)
{
    std::function<bool(QAction*)> reachable;
    const auto shownIn = [&](QWidget* w) {
        if (auto* menu = qobject_cast<QMenu*>(w))
            return menu->window() == menu && reachable(menu->menuAction());
        return w->isVisible() && w->window() == window;
    };
    reachable = [&](QAction* action) {
        for (QObject* o : action->associatedObjects())
            if (auto* w = qobject_cast<QWidget*>(o); w && shownIn(w))
                return true;
        return false;
    };
    std::map<QString, std::set<QString>> keys;
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QMenu* menu : window->findChildren<QMenu*>())
        widgets.append(menu);
    std::set<QAction*> seen;
    for (QWidget* w : widgets)
        for (QAction* a : w->actions()) {
            // as Qt matches them: enabled, shown, and for the whole window
            // (a widget's own keys compete only while it has the focus)
            const bool windowWide = a->shortcutContext() == Qt::WindowShortcut
                                    || a->shortcutContext() == Qt::ApplicationShortcut;
            if (a->shortcuts().isEmpty() || !seen.insert(a).second || !windowWide || !a->isEnabled()
                || !a->isVisible() || !reachable(a))
                continue;
            for (const QKeySequence& key : a->shortcuts())
                keys[key.toString()].insert(QStringLiteral("action %1 (%2)").arg(a->objectName(), a->text()));
        }
    for (QShortcut* s : window->findChildren<QShortcut*>()) {
        QWidget* owner = qobject_cast<QWidget*>(s->parent());
        const bool windowWide = s->context() == Qt::WindowShortcut || s->context() == Qt::ApplicationShortcut;
        if (!s->isEnabled() || !windowWide || !owner || !owner->isVisible())
            continue;
        for (const QKeySequence& key : s->keys())
            keys[key.toString()].insert(QStringLiteral("shortcut %1 of %2").arg(s->objectName(), owner->objectName()));
    }
    return keys;
}

QStringList duplicatesOf(QWidget* window)
{
    QStringList found;
    for (const auto& [key, commands] : liveShortcuts(window))
        if (commands.size() > 1) {
            QStringList names;
            for (const QString& c : commands)
                names << c;
            found << QStringLiteral("%1 in %2: %3").arg(key, window->objectName(), names.join(QStringLiteral(", ")));
        }
    return found;
}

TEST_F(CallViewsTest, NoShortcutIsTakenTwiceInOneWindow)
{
    RegisterSectionOpener(m_home); // the home page's Ctrl+H as the program has it
    const auto homeAway = qScopeGuard([] { UnregisterSectionOpener(QStringLiteral("bHome")); });
    SimulatorProcess server;
    ASSERT_TRUE(server.start());
    TCallProcessor* p = connectTo(server);
    ASSERT_TRUE(p->IsConnected(true));
    p->SetOperatorStatus(CallCenter::OperatorReady);
    const int call = server.commandValue(QStringLiteral("incoming 101 204"));
    ASSERT_TRUE(waitFor([&] { return frameOf(p, call) != nullptr; }));
    TfmCallDetails* tab = frameOf(p, call);
    server.command(QStringLiteral("answer %1").arg(call));
    ASSERT_TRUE(waitFor([&] { return tab->acnHold->isEnabled(); }));
    frmMain->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frmMain));

    // every window the program made, with the call tab shown, on every section
    QStringList duplicates;
    const auto check = [&] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && !qobject_cast<QMenu*>(window))
                duplicates << duplicatesOf(window);
    };
    check();
    EXPECT_GT(liveShortcuts(frmMain).size(), 10u) << "the main window's keys are listed";
    for (const TSectionButtonInfo& button : SectionButtons()) {
        if (!FindSectionOpener(QString::fromLatin1(button.name)))
            continue;
        SCOPED_TRACE(button.name);
        frmMain->OpenSection(QString::fromLatin1(button.name));
        QCoreApplication::processEvents();
        check();
    }
    duplicates.removeDuplicates();
    EXPECT_TRUE(duplicates.isEmpty()) << duplicates.join(u'\n').toStdString();

    // the keys reach their commands: Hold has its own, Ctrl+H is Home
    ASSERT_TRUE(tab->TabVisible());
    tab->SetTabVisible(true);
    QTest::keyClick(frmMain, Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(server.waitForJournal(QStringLiteral("Line#101.Hold(%1)").arg(call)))
        << server.journal().join(u'\n').toStdString();
    frmMain->OpenSection(QStringLiteral("bCompany"));
    QTest::keyClick(frmMain, Qt::Key_H, Qt::ControlModifier);
    EXPECT_TRUE(waitFor([&] { return frmMain->CurrentSectionButton() == QLatin1String("bHome"); }));
    tab->Close();
}

// The program started in each language, with the dial panel and then an
// incoming call's tab open: File > Exit, chosen with the mouse, is refused
// with one box that names both kinds of tab, and the program stays with its tab.
struct ExitCase
{
    const char* name;
    const char* language; // as Settings.ini names it
    const char* refusal;  // the box's text, UTF-8
};
const ExitCase kExitCases[] = {
    {"russian", "russian", "Необходимо закрыть все вкладки звонков и набора номера."},
    {"english", "english", "You need to close all dial windows."},
};

void PrintTo(const ExitCase& c, std::ostream* out)
{
    *out << c.name;
}

class ExitWithCallTabsTest : public CallViewsTest, public ::testing::WithParamInterface<ExitCase>
{
protected:
    ExitWithCallTabsTest() { m_language = GetParam().language; }
};

TEST_P(ExitWithCallTabsTest, ExitIsRefusedWithOneBoxNamingTheCallAndDialTabs)
{
    const QString refusal = QString::fromUtf8(GetParam().refusal);
    SimulatorProcess server;
    ASSERT_TRUE(server.start());
    TCallProcessor* p = connectTo(server);
    ASSERT_TRUE(p->IsConnected(true)) << m_driver.messages.join(u'\n').toStdString();
    ASSERT_TRUE(waitFor([&] { return frmMain->Command(QStringLiteral("ccOperatorReady"))->isChecked(); }));
    m_driver.messages.clear();

    // Call centre > Dial: the dial panel
    chooseFromMenu(QStringLiteral("ccDial"));
    ASSERT_TRUE(waitFor([&] { return fmCallCenterDial != nullptr; }));
    QPointer<TfmCallCenterDial> dial = fmCallCenterDial;
    chooseFromMenu(QStringLiteral("mnuExit"));
    EXPECT_TRUE(waitFor([&] { return !m_driver.messages.isEmpty(); }));
    EXPECT_EQ(m_driver.messages, QStringList{refusal});
    EXPECT_TRUE(frmMain->isVisible());
    EXPECT_FALSE(dial.isNull());

    // an incoming call: its tab takes the dial panel's place
    m_driver.messages.clear();
    const int call = server.commandValue(QStringLiteral("incoming 101 5550001"));
    ASSERT_TRUE(waitFor([&] { return frameOf(p, call) != nullptr; }));
    ASSERT_TRUE(waitFor([&] { return fmCallCenterDial == nullptr; }));
    chooseFromMenu(QStringLiteral("mnuExit"));
    EXPECT_TRUE(waitFor([&] { return !m_driver.messages.isEmpty(); }));
    EXPECT_EQ(m_driver.messages, QStringList{refusal});
    EXPECT_TRUE(frmMain->isVisible());
    EXPECT_NE(frameOf(p, call), nullptr);
    server.command(QStringLiteral("finish %1").arg(call));
}

// A server that goes silent at one request or at every one, met by the user
// at work: each command the program's call-centre bar and menu run, the call
// tab's and the dial panel's buttons, a call the server announces and the
// registration of a call. Each waits with the windows answering; after a
// while the wait window names the server, and its Cancel ends what was asked
// with the window's own words, nothing of it done on our side.
class SilentCallCentreTest : public CallViewsTest
{
protected:
    static constexpr quint32 kCallTimeout = 15000; // far beyond the wait window's delay
    const QString m_host = QStringLiteral("127.0.0.1");
    // the window's words for a wait given up
    QString cancelled() const { return TranslateText(QStringLiteral("msgPeerWaitCancelled"), m_host); }

    // What the user does (`act`) while the server holds every request of
    // `operation` (every request when empty); Cancel is clicked once the wait
    // window shows. `ended` says that what was asked has ended; the server
    // answers again afterwards.
    void silentAt(SimulatorProcess& server, const QString& operation, const std::function<void()>& act,
                  const std::function<bool()>& ended = {})
    {
        ASSERT_EQ(server.command(QStringLiteral("stall 600000 %1").arg(operation).trimmed()), QStringList{"ok"});
        m_driver.messages.clear();
        {
            WaitWindowsAfterTheCancel after;
            CancelWhenTheWaitWindowShows user(m_host);
            act();
            ASSERT_TRUE(waitFor([&] { return user.cancelled && (!ended || ended()); }, 60000))
                << "the wait window showed with its Cancel";
            EXPECT_GE(user.waitingRounds, 2) << "the windows answered while the server was waited for";
            EXPECT_EQ(after.windows, 0) << "no wait window comes again once the user stopped waiting";
        }
        ASSERT_EQ(server.command(QStringLiteral("stall 0")), QStringList{"ok"});
        EXPECT_EQ(shownWaitWindow(), nullptr);
        EXPECT_EQ(m_driver.reports, 0) << "a cancelled wait is no fault of the program";
    }
    // The call-centre bar's button of that command.
    static QToolButton* barButton(const QString& command)
    {
        QToolBar* bar = frmMain->callCentreBar();
        for (QAction* action : bar->actions())
            if (action->objectName() == command)
                return qobject_cast<QToolButton*>(bar->widgetForAction(action));
        return nullptr;
    }
    // Task 70, "Call Ivan back" with Ivan Smith, today at 10:00, notes "old".
    QDateTime addTaskForIvan()
    {
        addTaskDictionaries();
        const QDateTime start(QDate::currentDate(), QTime(10, 0));
        QSqlQuery sql(m_db.connection().database());
        sql.prepare(QStringLiteral("INSERT INTO cm_Task (id, Name, Type_id, TaskState_ID, Manager_ID, StartDateTime, "
                                   "EndDateTime, Description, isTask, isAppointment, Priority_id) "
                                   "VALUES (70, 'Call Ivan back', 31, 32, ?, ?, ?, 'old', 1, 0, 35)"));
        sql.addBindValue(adminId());
        sql.addBindValue(start);
        sql.addBindValue(start.addSecs(3600));
        EXPECT_TRUE(sql.exec()) << sql.lastError().text().toStdString();
        EXPECT_TRUE(sql.exec(QStringLiteral("INSERT INTO cm_ContactInTask (Task_id, Contact_id) VALUES (70, 60)")));
        return start;
    }
    // Task 70 chosen in the Tasks section, then Dial on the call-centre bar:
    // the dial panel for the task's participant.
    TfmCallCenterDial* openDialForTask(const QDateTime& start)
    {
        TSectionRequest request;
        request.id = 70;
        request.contactId = adminId();
        request.periodStart = start;
        request.periodEnd = start.addSecs(3600);
        EXPECT_TRUE(frmMain->OpenSection(QStringLiteral("bTask"), request));
        const auto& current = CallRegistrationServices().CurrentTaskID;
        EXPECT_TRUE(waitFor([&] { return current && current() == 70; }));
        QTest::mouseClick(barButton(QStringLiteral("ccDial")), Qt::LeftButton);
        EXPECT_TRUE(waitFor([&] { return fmCallCenterDial != nullptr; }));
        if (fmCallCenterDial) {
            EXPECT_EQ(fmCallCenterDial->GetPhone(), QStringLiteral("74951234567"));
        }
        return fmCallCenterDial;
    }
    // The handset lifted on the workstation's line: its call, once the dial
    // panel has it.
    int liftTheHandset(SimulatorProcess& server)
    {
        const int call = server.commandValue(QStringLiteral("handset 101"));
        EXPECT_TRUE(waitFor([&] { return fmCallCenterDial && fmCallCenterDial->CallID() == call; }));
        return call;
    }
    // The connected call's tab, its subject typed, completed with "Complete
    // and create": the call is registered into a task of its own, and task
    // 70 (Ivan's) is left as it was.
    void registerIntoATaskOfItsOwn(TCallProcessor* p, int call, const QString& subject, const EditorOk& editor)
    {
        TfmCallDetails* tab = frameOf(p, call);
        ASSERT_NE(tab, nullptr);
        clickAndType(tab->edtSubject, subject);
        const int shown = editor.shown;
        m_driver.answers = {mbYes}; // the call is active: ended
        QTest::mouseClick(tab->btnCompleteAndCreate, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return editor.shown == shown + 1 && frameOf(p, call) == nullptr; }, 15000))
            << m_driver.messages.join(u'\n').toStdString();
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM cm_Task WHERE Name = '%1' AND id <> 70").arg(subject)), 1);
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM cm_Task WHERE id = 70 AND Name = 'Call Ivan back' "
                                       "AND Description = 'old'")),
                  1);
    }
    // The last box said the wait was cancelled.
    void expectCancelledSaid()
    {
        ASSERT_TRUE(waitFor([&] { return !m_driver.messages.isEmpty(); }));
        EXPECT_EQ(m_driver.messages.last().toStdString(), cancelled().toStdString())
            << m_driver.messages.join(u'\n').toStdString();
    }
};

TEST_F(SilentCallCentreTest, EveryCommandAndButtonWaitsInTheWaitWindowAndCancelEndsIt)
{
    SimulatorProcess server;
    ASSERT_TRUE(server.start());
    addTaskDictionaries();
    TCallProcessor* p = connectTo(server, kRegistration, kCallTimeout);
    ASSERT_TRUE(p->IsConnected(true)) << m_driver.messages.join(u'\n').toStdString();

    // the commands the program offers for the call centre: the bar's buttons,
    // clicked, and the menu's commands that have none
    QToolBar* bar = frmMain->callCentreBar();
    ASSERT_TRUE(bar->isVisible());
    QStringList walked;
    for (QAction* action : bar->actions()) {
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
        if (!button || !button->defaultAction())
            continue;
        SCOPED_TRACE(action->objectName().toStdString());
        walked << action->objectName();
        ShownWindows opened;
        silentAt(server, {}, [&] { QTest::mouseClick(button, Qt::LeftButton); });
        expectCancelledSaid();
        EXPECT_EQ(m_driver.messages.size(), 1) << m_driver.messages.join(u'\n').toStdString();
        EXPECT_TRUE(opened.names.isEmpty()) << opened.names.join(u' ').toStdString();
        EXPECT_FALSE(p->IsLost());
        EXPECT_TRUE(frmMain->Command(QStringLiteral("ccOperatorReady"))->isChecked())
            << "the status buttons show the status the server has";
    }
    EXPECT_EQ(walked.size(), 5) << walked.join(u' ').toStdString();
    {
        // hidden from the user: its registered handler, run as the main
        // window runs its commands
        SCOPED_TRACE("Incoming call");
        silentAt(server, {}, [&] { runCommand(frmMain, FindMainCommand(QStringLiteral("Incoming call"))); });
        expectCancelledSaid();
    }
    // past the connection's own check: the status change itself
    {
        SCOPED_TRACE("status change");
        QToolButton* busy = barButton(QStringLiteral("ccOperatorBusy"));
        ASSERT_NE(busy, nullptr);
        silentAt(server, QStringLiteral("SetStatus"), [&] { QTest::mouseClick(busy, Qt::LeftButton); });
        expectCancelledSaid();
        EXPECT_EQ(p->OperatorStatus(), int(CallCenter::OperatorReady)) << "the status stays as the server had it";
        EXPECT_TRUE(frmMain->Command(QStringLiteral("ccOperatorReady"))->isChecked());
    }
    // the operators' list given up at each of its requests: no dialog
    // opens, and the Cancel is all that is said
    for (const char* request : {"GetOperatorsReference", "GetItemsCount", "GetItemReference", "GetStatus"}) {
        SCOPED_TRACE(request);
        ShownWindows opened;
        silentAt(server, QString::fromLatin1(request),
                 [&] { QTest::mouseClick(barButton(QStringLiteral("ccOperators")), Qt::LeftButton); });
        expectCancelledSaid();
        EXPECT_EQ(m_driver.messages.size(), 1) << m_driver.messages.join(u'\n').toStdString();
        EXPECT_TRUE(opened.names.isEmpty()) << opened.names.join(u' ').toStdString();
        EXPECT_FALSE(p->IsLost());
    }
    // the options, which list the server's lines as they open: given up
    // there, the Cancel is all that is said, and the connection stays
    for (const char* request : {"GetLinesReference", "SortByName"}) {
        SCOPED_TRACE(request);
        m_driver.onOtherModal = [](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); };
        silentAt(server, QString::fromLatin1(request), [&] { chooseFromMenu(QStringLiteral("Call centre options")); });
        m_driver.onOtherModal = nullptr;
        expectCancelledSaid();
        EXPECT_EQ(m_driver.messages.size(), 1) << m_driver.messages.join(u'\n').toStdString();
        EXPECT_FALSE(p->IsLost());
        EXPECT_TRUE(p->HasLine());
        EXPECT_TRUE(frmMain->callCentreBar()->isVisible());
    }
    {
        // the open dialog's Refresh given up: its rows stay as they were
        SCOPED_TRACE("operators refreshed");
        int rowsBefore = -1, rowsAfter = -1;
        QStringList said;
        m_driver.onOtherModal = [&](QWidget* dialog) {
            auto* operators = qobject_cast<TfrmCallCenterOperators*>(dialog);
            if (operators) {
                rowsBefore = operators->grdOperators->rowCount();
                silentAt(server, QStringLiteral("GetItemsCount"),
                         [&] { QTest::mouseClick(operators->btnRefresh, Qt::LeftButton); });
                said = m_driver.messages;
                rowsAfter = operators->grdOperators->rowCount();
            }
            static_cast<QDialog*>(dialog)->reject();
        };
        QTest::mouseClick(barButton(QStringLiteral("ccOperators")), Qt::LeftButton);
        m_driver.onOtherModal = nullptr;
        EXPECT_EQ(rowsBefore, 1);
        EXPECT_EQ(rowsAfter, rowsBefore);
        EXPECT_EQ(said, QStringList{cancelled()});
        EXPECT_FALSE(p->IsLost());
    }

    // a call the server announces while it goes silent: no tab for it
    {
        SCOPED_TRACE("incoming call event");
        int announced = 0;
        silentAt(
            server, QStringLiteral("GetTrueCallerID"),
            [&] { announced = server.commandValue(QStringLiteral("incoming 101 5550007")); },
            [&] { return !m_driver.messages.isEmpty(); });
        expectCancelledSaid();
        EXPECT_EQ(frameOf(p, announced), nullptr);
        server.command(QStringLiteral("finish %1").arg(announced));
    }

    // the call tab's buttons
    const int call = server.commandValue(QStringLiteral("incoming 101 4951234567"));
    ASSERT_TRUE(waitFor([&] { return frameOf(p, call) != nullptr; }));
    TfmCallDetails* tab = frameOf(p, call);
    showTab(tab);
    // (the line's commands to the call are sent without an answer: the
    // server goes silent at the question before them)
    {
        SCOPED_TRACE("answer");
        ASSERT_TRUE(tab->btnConnect->isEnabled());
        silentAt(server, QStringLiteral("GetDeviceID"), [&] { QTest::mouseClick(tab->btnConnect, Qt::LeftButton); });
        expectCancelledSaid();
        tab->UpdateContents();
        EXPECT_TRUE(tab->btnConnect->isEnabled()) << "the call still rings";
    }
    ASSERT_EQ(server.command(QStringLiteral("answer %1").arg(call)), QStringList{"ok"});
    ASSERT_TRUE(waitFor([&] {
        tab->UpdateContents();
        return tab->btnHold->isEnabled() && tab->btnTransfer->isEnabled();
    }));
    for (QToolButton* button : {tab->btnHold, tab->btnTransfer}) {
        SCOPED_TRACE(button->objectName().toStdString());
        silentAt(server, QStringLiteral("SetCallNote"), [&] { QTest::mouseClick(button, Qt::LeftButton); });
        expectCancelledSaid();
        EXPECT_EQ(p->GetHoldType(call), int(htNone));
    }
    {
        SCOPED_TRACE("hang up");
        silentAt(server, QStringLiteral("GetCallIsActive"),
                 [&] { QTest::mouseClick(tab->btnComplete, Qt::LeftButton); });
        expectCancelledSaid();
        EXPECT_EQ(m_driver.messages.size(), 1) << "nothing is asked about a call whose state was not read";
        EXPECT_EQ(frameOf(p, call), tab) << "the tab stays for the call that goes on";
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM cm_Task")), 0);
    }
    {
        // the call is registered all the same; the server's log of it is what was given up
        SCOPED_TRACE("registration");
        clickAndType(tab->edtSubject, QStringLiteral("Price request"));
        EditorOk editor;
        m_driver.onOtherModal = [](QWidget*) {};
        m_driver.answers = {mbYes};
        silentAt(
            server, QStringLiteral("WriteLog"), [&] { QTest::mouseClick(tab->btnCompleteAndCreate, Qt::LeftButton); },
            [&] { return frameOf(p, call) == nullptr; });
        m_driver.onOtherModal = nullptr;
        EXPECT_EQ(editor.shown, 1);
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM cm_Task")), 1);
        ASSERT_FALSE(m_driver.messages.isEmpty());
        EXPECT_EQ(m_driver.messages.last().toStdString(), QString(cancelled() + u'\n' + tr("msgCallRegistered")).toStdString());
    }

    // the dial panel's buttons
    ASSERT_TRUE(waitFor([&] { return !p->FindActiveCallDetails(); }));
    QTest::mouseClick(barButton(QStringLiteral("ccDial")), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return fmCallCenterDial != nullptr; }));
    TfmCallCenterDial* dial = fmCallCenterDial;
    dial->SetDialType(TDialSubjectType::dsPhoneNumber);
    QTest::keyClicks(dial->edPhoneNumber, QStringLiteral("555-12"));
    dial->UpdateContents();
    ASSERT_TRUE(dial->btnDial->isEnabled());
    {
        SCOPED_TRACE("dial");
        silentAt(server, QStringLiteral("GetOfferingCall"), [&] { QTest::mouseClick(dial->btnDial, Qt::LeftButton); });
        expectCancelledSaid();
        EXPECT_TRUE(p->DialPhone().isEmpty()) << "nothing dialled is kept for a call";
        EXPECT_EQ(fmCallCenterDial, dial);
        server.command(QStringLiteral("requests"));
        EXPECT_FALSE(server.journal().join(u'\n').contains(QStringLiteral(".Dial("))) << "nothing was dialled";
    }
    {
        SCOPED_TRACE("dial cancelled");
        silentAt(server, QStringLiteral("GetDeviceID"), [&] { QTest::mouseClick(dial->btnCancel, Qt::LeftButton); });
        expectCancelledSaid();
    }
    EXPECT_FALSE(p->IsLost());
    EXPECT_TRUE(p->IsConnected(true));
    server.kill(); // the requests it holds would keep it until their stall ends
}


// Connecting and disconnecting through the options as the user does, and the
// liveness check the disconnection waits for, against a server that goes
// silent at one of their requests: the wait window, and after its Cancel the
// server is asked nothing more.
TEST_F(SilentCallCentreTest, ConnectingAndDisconnectingWaitInTheWaitWindowAndCancelEndsThem)
{
    SimulatorProcess server;
    ASSERT_TRUE(server.start());
    TCallProcessor* p = connectTo(server, {}, kCallTimeout);
    ASSERT_TRUE(p->IsConnected(true)) << m_driver.messages.join(u'\n').toStdString();
    // the options' OK with the call centre turned on or off, as the user clicks them
    const auto applyOptions = [&](bool enabled) {
        m_driver.onOtherModal = [enabled](QWidget* dialog) {
            auto* options = qobject_cast<TfrmCallCenterOptions*>(dialog);
            if (!options) {
                static_cast<QDialog*>(dialog)->reject();
                return;
            }
            QCheckBox* box = options->cbEnableCallCenter;
            if (box->isChecked() != enabled) // on its check mark
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->style()->pixelMetric(QStyle::PM_IndicatorWidth) / 2, box->height() / 2));
            EXPECT_EQ(box->isChecked(), enabled);
            // the workstation's line, from the list the server gives as it opens
            QComboBox* lines = options->edtTapiDevices;
            if (enabled && lines->currentData().toInt() != 101) {
                QTest::mouseClick(lines, Qt::LeftButton);
                QAbstractItemView* view = lines->view();
                const QModelIndex line = view->model()->index(lines->findData(101), 0);
                ASSERT_TRUE(line.isValid()) << itemsOf(lines).join(u' ').toStdString();
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(line).center());
                ASSERT_EQ(lines->currentData().toInt(), 101);
            }
            QTest::mouseClick(options->btnOK(), Qt::LeftButton);
        };
        chooseFromMenu(QStringLiteral("Call centre options"));
        m_driver.onOtherModal = nullptr;
    };
    // how many times the server was asked that
    const auto asked = [&](const QString& request) {
        server.command(QStringLiteral("requests")); // every request made so far is in the journal
        return int(server.journal().join(u'\n').count(request));
    };
    const QString signOff = QStringLiteral("Operators.DeleteItem");

    // the ORB of the process goes down by itself once the request given up
    // has ended (at its time-out), nobody waiting for it
    const auto orbDownOnceTheRequestEnded = [] {
        EXPECT_TRUE(waitFor([] { return Orb::instance().isNil() && !IsORBThreadRunning(); }, 3 * kCallTimeout));
    };
    {
        // the line's listeners taken off: the operator is not signed off after
        SCOPED_TRACE("disconnect");
        const int signedOff = asked(signOff);
        silentAt(server, QStringLiteral("SetBaseEventsListener"), [&] { applyOptions(false); });
        EXPECT_TRUE(m_driver.messages.isEmpty()) << m_driver.messages.join(u'\n').toStdString();
        EXPECT_FALSE(p->HasLine());
        EXPECT_EQ(asked(signOff), signedOff);
        orbDownOnceTheRequestEnded();
    }
    {
        // the operator's registration (the one the disconnection left is
        // signed off first, its listener gone): neither the processor's
        // shutdown nor that of the options, which started the ORB to list
        // the lines, waits for the request given up; the ORB stays until it
        // ends
        SCOPED_TRACE("connect");
        silentAt(server, QStringLiteral("CreateItemReference"), [&] { applyOptions(true); });
        expectCancelledSaid();
        EXPECT_EQ(m_driver.messages.size(), 1) << m_driver.messages.join(u'\n').toStdString();
        EXPECT_FALSE(Orb::instance().isNil());
        EXPECT_FALSE(p->IsConnected(true));
        EXPECT_FALSE(frmMain->Command(QStringLiteral("ccDial"))->isEnabled());
    }
    {
        // connecting again waits for that request in the wait window first
        SCOPED_TRACE("connect again");
        m_driver.messages.clear();
        WaitForTheCallGivenUp meanwhile(false);
        applyOptions(true);
        ASSERT_TRUE(p->IsConnected(true)) << m_driver.messages.join(u'\n').toStdString();
        EXPECT_GE(meanwhile.roundsWithTheOrbUp, 2);
    }
    {
        // OK with nothing changed asks whether the connection is up; given
        // up there, the menu that follows asks the server nothing: one wait,
        // one word, and the connection as it was
        SCOPED_TRACE("OK unchanged");
        silentAt(server, QStringLiteral("GetObjectName"), [&] { applyOptions(true); });
        expectCancelledSaid();
        EXPECT_EQ(m_driver.messages.size(), 1) << m_driver.messages.join(u'\n').toStdString();
        EXPECT_FALSE(p->IsLost());
        EXPECT_TRUE(frmMain->callCentreBar()->isVisible());
        EXPECT_TRUE(commandsEnabled());
    }
    {
        // the liveness check the server holds: the disconnection stops
        // waiting for it, and the server is asked nothing more
        SCOPED_TRACE("check");
        ASSERT_EQ(server.command(QStringLiteral("stall 600000 GetLineEventsListener")), QStringList{"ok"});
        p->SetCheckInterval(200);
        ASSERT_TRUE(waitFor([&] { return asked(QStringLiteral("Line#101.GetLineEventsListener()")) > 0; }, 30000));
        const int signedOff = asked(signOff);
        const int listenersTakenOff = asked(QStringLiteral("Line#101.SetLineEventsListener"));
        silentAt(server, QStringLiteral("GetLineEventsListener"), [&] { applyOptions(false); });
        EXPECT_TRUE(m_driver.messages.isEmpty()) << m_driver.messages.join(u'\n').toStdString();
        EXPECT_FALSE(p->HasLine());
        EXPECT_EQ(asked(signOff), signedOff);
        EXPECT_EQ(asked(QStringLiteral("Line#101.SetLineEventsListener")), listenersTakenOff);
        orbDownOnceTheRequestEnded();
    }
    {
        // connected again, the server lost to the check while it goes on
        // holding the operator: OK signs that operator off first, and a wait
        // given up there ends the connecting (the start would only wait for
        // the same request again)
        SCOPED_TRACE("the lost server's operator");
        ASSERT_EQ(server.command(QStringLiteral("stall 0")), QStringList{"ok"});
        applyOptions(true);
        ASSERT_TRUE(p->IsConnected(true)) << m_driver.messages.join(u'\n').toStdString();
        ASSERT_EQ(server.command(QStringLiteral("stall 600000 GetID")), QStringList{"ok"});
        p->SetCheckInterval(200);
        ASSERT_TRUE(waitFor([&] { return p->IsLost(); }, 3 * kCallTimeout));
        p->SetCheckInterval(0);
        m_driver.messages.clear();
        const int registered = asked(QStringLiteral("Operators.CreateItemReference"));
        silentAt(server, QStringLiteral("GetComputerName"), [&] { applyOptions(true); });
        expectCancelledSaid();
        EXPECT_EQ(m_driver.messages.size(), 1) << m_driver.messages.join(u'\n').toStdString();
        EXPECT_FALSE(p->IsConnected(true));
        EXPECT_EQ(asked(QStringLiteral("Operators.CreateItemReference")), registered) << "no new operator";
    }
    server.kill(); // the requests it holds would keep it until their stall ends
}


// A call dialled from a task takes the task with it when it ends unanswered
// (busy, no answer) or the dial fails: the next number the operator dials
// from the panel by hand is a call of its own, registered into a task of
// its own, and the task is left as it was. Through the Tasks section, the
// call-centre bar's Dial, the dial panel and the call's tab.
TEST_F(SilentCallCentreTest, ATasksDialEndsWithItsCall)
{
    const QDateTime start = addTaskForIvan();
    ASSERT_FALSE(HasFailure());

    SimulatorProcess server;
    ASSERT_TRUE(server.start());
    TCallProcessor* p = connectTo(server, kRegistration, kCallTimeout);
    ASSERT_TRUE(p->IsConnected(true)) << m_driver.messages.join(u'\n').toStdString();
    EditorOk editor;
    m_driver.onOtherModal = [](QWidget*) {};

    // the task's panel's Dial clicked: the call the server dials for the task
    const auto dialledCall = [&](TfmCallCenterDial* dial) {
        QTest::mouseClick(dial->btnDial, Qt::LeftButton);
        EXPECT_TRUE(server.waitForJournal(QStringLiteral("Line#101.Dial(0, \"74951234567\", 70)")))
            << server.journal().join(u'\n').toStdString();
        int call = 0;
        EXPECT_TRUE(waitFor([&] { return fmCallCenterDial == dial && (call = dial->CallID()) > 0; }));
        return call;
    };
    struct Case
    {
        const char* name;
        // ends the task's dial; the call the panel dials next on (0: a new one)
        std::function<int(TfmCallCenterDial*)> endTheDial;
    };
    const Case cases[] = {
        {"busy",
         [&](TfmCallCenterDial* dial) {
             server.command(QStringLiteral("busy %1").arg(dialledCall(dial)));
             EXPECT_TRUE(waitFor([&] { return dial->MessageType() == 2; })) << "Number is busy";
             return liftTheHandset(server);
         }},
        {"no answer",
         [&](TfmCallCenterDial* dial) {
             server.command(QStringLiteral("finish %1").arg(dialledCall(dial)));
             EXPECT_TRUE(waitFor([&] { return fmCallCenterDial == nullptr; }));
             return liftTheHandset(server);
         }},
        {"the dial failed: the server went silent and the wait was given up",
         [&](TfmCallCenterDial* dial) {
             silentAt(server, QStringLiteral("GetOfferingCall"), [&] { QTest::mouseClick(dial->btnDial, Qt::LeftButton); });
             expectCancelledSaid();
             EXPECT_EQ(fmCallCenterDial, dial);
             return 0;
         }},
    };
    // the events of each call the program has handled
    QMultiHash<int, int> handled;
    QObject::connect(p, &TCallProcessor::callEventArrived, p, [&](int type, int call) { handled.insert(call, type); });
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TfmCallCenterDial* dial = openDialForTask(start);
        ASSERT_NE(dial, nullptr);
        const int next = c.endTheDial(dial);
        ASSERT_NE(fmCallCenterDial, nullptr);
        dial = fmCallCenterDial;
        // another number, typed by hand, dialled
        const QString phone = QStringLiteral("555000%1").arg(++number);
        QTest::mouseClick(dial->edPhoneNumber->lineEdit(), Qt::LeftButton);
        QTest::keyClicks(dial->edPhoneNumber->lineEdit(), phone);
        ASSERT_EQ(dial->GetDialType(), TDialSubjectType::dsPhoneNumber);
        ASSERT_TRUE(dial->btnDial->isEnabled());
        QTest::mouseClick(dial->btnDial, Qt::LeftButton);
        ASSERT_TRUE(server.waitForJournal(QStringLiteral("Line#101.Dial(%1, \"%2\", -1)").arg(next).arg(phone)))
            << server.journal().join(u'\n').toStdString();
        int call = next;
        ASSERT_TRUE(waitFor([&] { return fmCallCenterDial == dial && (call = dial->CallID()) > 0; }));
        // the server has the call dialling once it tells so (the handset's
        // call has its number before that)
        ASSERT_TRUE(waitFor([&] { return handled.contains(call, CallCenter::OutgoingCall); }));
        // answered; its tab registers it
        ASSERT_EQ(server.command(QStringLiteral("connect %1").arg(call)), QStringList{"ok"});
        ASSERT_TRUE(waitFor([&] { return frameOf(p, call) != nullptr; }));
        TfmCallDetails* tab = frameOf(p, call);
        showTab(tab);
        EXPECT_TRUE(tab->edtSubject->text().isEmpty()) << "not the task's name";
        registerIntoATaskOfItsOwn(p, call, QStringLiteral("Call %1").arg(phone), editor);
        if (HasFatalFailure())
            break;
        server.command(QStringLiteral("requests")); // every request made so far is in the journal
        EXPECT_FALSE(server.journal().join(u'\n').contains(QStringLiteral("WriteLog(LogTaskCreated, %1, 70)").arg(call)));
    }
    server.kill(); // the requests it holds would keep it until their stall ends
}


// What the operator dials from the panel goes with that dial alone,
// however it ends: a dial the server drops without a word, a panel another
// call takes over, the handset lifted for a call of its own. A call made
// next on the phone is nobody's, and a dial on the handset's call is not
// the task's. Through the Tasks section, the call-centre bar's Dial, the
// dial panel and the call's tab.
TEST_F(SilentCallCentreTest, ADialsTaskAndContactEndWithItsCall)
{
    const QDateTime start = addTaskForIvan();
    SimulatorProcess server;
    ASSERT_TRUE(server.start());
    TCallProcessor* p = connectTo(server, kRegistration, kCallTimeout);
    ASSERT_TRUE(p->IsConnected(true)) << m_driver.messages.join(u'\n').toStdString();
    EditorOk editor;
    m_driver.onOtherModal = [](QWidget*) {};
    QMultiHash<int, int> handled; // the events of each call the program has handled
    QObject::connect(p, &TCallProcessor::callEventArrived, p, [&](int type, int call) { handled.insert(call, type); });

    // the task's dial clicked; the server takes it in and never acts on it
    const auto dialDropped = [&](TfmCallCenterDial* dial) {
        ASSERT_EQ(server.command(QStringLiteral("ignore Dial")), QStringList{"ok"});
        QTest::mouseClick(dial->btnDial, Qt::LeftButton);
        ASSERT_TRUE(server.waitForJournal(QStringLiteral("Line#101.Dial(0, \"74951234567\", 70)")))
            << server.journal().join(u'\n').toStdString();
    };
    // a number dialled on the phone itself, on that call (0: a new one); the
    // call once the program was told it is dialling
    const auto dialOnThePhone = [&](int call, const char* number) {
        p->Line()->Dial(call, number, -1);
        int dialled = call;
        EXPECT_TRUE(waitFor([&] {
            if (call == 0)
                dialled = fmCallCenterDial ? fmCallCenterDial->CallID() : 0;
            return dialled > 0 && handled.contains(dialled, CallCenter::OutgoingCall);
        }));
        return dialled;
    };
    struct Case
    {
        const char* name;
        // what the operator does with the task's panel; the call he then
        // connects, and the contact it is for (0: nobody)
        std::function<std::pair<int, int>(TfmCallCenterDial*)> act;
    };
    const Case cases[] = {
        {"the dial dropped, then the handset lifted and a number dialled on it",
         [&](TfmCallCenterDial* dial) {
             dialDropped(dial);
             const int call = liftTheHandset(server);
             return std::pair(dialOnThePhone(call, "5550001"), 0);
         }},
        {"the dial dropped, an incoming call took the panel, then a number dialled on the phone",
         [&](TfmCallCenterDial* dial) {
             dialDropped(dial);
             const int incoming = server.commandValue(QStringLiteral("incoming 101 5559999"));
             EXPECT_TRUE(waitFor([&] { return frameOf(p, incoming) != nullptr && fmCallCenterDial == nullptr; }));
             server.command(QStringLiteral("finish %1").arg(incoming));
             QPointer<TfmCallDetails> tab = frameOf(p, incoming);
             EXPECT_TRUE(waitFor([&] { return handled.contains(incoming, CallCenter::CallFinished); }));
             if (tab)
                 QTest::mouseClick(tab->btnComplete, Qt::LeftButton);
             EXPECT_TRUE(waitFor([&] { return tab.isNull(); }));
             return std::pair(dialOnThePhone(0, "5550002"), 0);
         }},
        {"the handset lifted before the task's dial",
         [&](TfmCallCenterDial* dial) {
             const int call = liftTheHandset(server);
             EXPECT_EQ(fmCallCenterDial, dial);
             QTest::mouseClick(dial->btnDial, Qt::LeftButton);
             EXPECT_TRUE(server.waitForJournal(QStringLiteral("Line#101.Dial(%1, \"74951234567\", -1)").arg(call)))
                 << "not the task's call: " << server.journal().join(u'\n').toStdString();
             EXPECT_TRUE(waitFor([&] { return handled.contains(call, CallCenter::OutgoingCall); }));
             return std::pair(call, 60); // the contact he dialled from the panel
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TfmCallCenterDial* dial = openDialForTask(start);
        ASSERT_NE(dial, nullptr);
        const auto [call, contact] = c.act(dial);
        if (HasFatalFailure())
            break;
        ASSERT_GT(call, 0);
        ASSERT_EQ(server.command(QStringLiteral("connect %1").arg(call)), QStringList{"ok"});
        ASSERT_TRUE(waitFor([&] { return frameOf(p, call) != nullptr; }));
        TfmCallDetails* tab = frameOf(p, call);
        showTab(tab);
        EXPECT_EQ(std::max(tab->GetDetails().ContactID, 0), contact);
        EXPECT_TRUE(tab->edtSubject->text().isEmpty()) << "not the task's name";
        registerIntoATaskOfItsOwn(p, call, QStringLiteral("Call %1").arg(call), editor);
        if (HasFatalFailure())
            break;
    }
    FreeCallProcessor();
}

// A call that ended is acted on no more by what kept its id: the dial
// panel left open on a busy number cancels nothing of it (its next Dial is a
// new call), and the tab of a call the caller ended hangs nothing up when it
// is completed. Through the call-centre bar's Dial, the panel and the call's
// tab, with the mouse.
TEST_F(SilentCallCentreTest, APanelOrTabWhoseCallEndedNeverActsOnIt)
{
    SimulatorProcess server;
    ASSERT_TRUE(server.start());
    TCallProcessor* p = connectTo(server, kRegistration, kCallTimeout);
    ASSERT_TRUE(p->IsConnected(true)) << m_driver.messages.join(u'\n').toStdString();
    QMultiHash<int, int> handled; // the events of each call the program has handled
    QObject::connect(p, &TCallProcessor::callEventArrived, p, [&](int type, int call) { handled.insert(call, type); });
    const auto told = [&](const QString& request) {
        server.command(QStringLiteral("requests")); // every request made so far is in the journal
        return server.journal().join(u'\n').contains(request);
    };

    // the panel: a number dialled, busy, then the call ended by the server
    QTest::mouseClick(barButton(QStringLiteral("ccDial")), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return fmCallCenterDial != nullptr; }));
    TfmCallCenterDial* dial = fmCallCenterDial;
    QTest::mouseClick(dial->edPhoneNumber->lineEdit(), Qt::LeftButton);
    QTest::keyClicks(dial->edPhoneNumber->lineEdit(), QStringLiteral("5550001"));
    ASSERT_TRUE(dial->btnDial->isEnabled());
    QTest::mouseClick(dial->btnDial, Qt::LeftButton);
    int call = 0;
    ASSERT_TRUE(waitFor([&] { return fmCallCenterDial == dial && (call = dial->CallID()) > 0; }));
    ASSERT_TRUE(waitFor([&] { return handled.contains(call, CallCenter::OutgoingCall); }));
    ASSERT_EQ(server.command(QStringLiteral("busy %1").arg(call)), QStringList{"ok"});
    ASSERT_TRUE(waitFor([&] { return dial->MessageType() == 2; })) << "Number is busy";
    ASSERT_EQ(server.command(QStringLiteral("finish %1").arg(call)), QStringList{"ok"});
    ASSERT_TRUE(waitFor([&] { return handled.contains(call, CallCenter::CallDeallocate); }));
    ASSERT_EQ(fmCallCenterDial, dial) << "the panel stays to show the number was busy";
    EXPECT_EQ(dial->CallID(), 0) << "the panel has no call any more";
    QTest::mouseClick(dial->btnCancel, Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return fmCallCenterDial == nullptr; }));
    EXPECT_FALSE(told(QStringLiteral("CancelDial(%1)").arg(call))) << server.journal().join(u'\n').toStdString();

    // the tab of an answered call the caller ended: completed, it hangs
    // nothing up and asks nothing
    const int incoming = server.commandValue(QStringLiteral("incoming 101 5550002"));
    ASSERT_TRUE(waitFor([&] { return frameOf(p, incoming) != nullptr; }));
    ASSERT_EQ(server.command(QStringLiteral("answer %1").arg(incoming)), QStringList{"ok"});
    ASSERT_TRUE(waitFor([&] { return handled.contains(incoming, CallCenter::IncomingCallConnected); }));
    ASSERT_EQ(server.command(QStringLiteral("finish %1").arg(incoming)), QStringList{"ok"});
    ASSERT_TRUE(waitFor([&] { return handled.contains(incoming, CallCenter::CallDeallocate); }));
    QPointer<TfmCallDetails> tab = frameOf(p, incoming);
    ASSERT_FALSE(tab.isNull());
    showTab(tab);
    // of the tab's commands (its keys), only those that close the tab are offered
    const auto offered = [&] {
        QStringList names;
        for (QAction* action : tab->actions())
            if (action->isEnabled())
                names << action->objectName();
        return names;
    };
    const QStringList closing{"acnCompleteAndCreate", "acnComplete"};
    EXPECT_TRUE(waitFor([&] { return offered() == closing; })) << offered().join(u' ').toStdString();
    m_driver.messages.clear();
    QTest::mouseClick(tab->btnComplete, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return tab.isNull(); }));
    EXPECT_TRUE(m_driver.messages.isEmpty()) << m_driver.messages.join(u'\n').toStdString();
    EXPECT_FALSE(told(QStringLiteral("CancelDial(%1)").arg(incoming))) << server.journal().join(u'\n').toStdString();

    // while the call goes on, Complete asks and then hangs it up
    const int talking = server.commandValue(QStringLiteral("incoming 101 5550003"));
    ASSERT_TRUE(waitFor([&] { return frameOf(p, talking) != nullptr; }));
    ASSERT_EQ(server.command(QStringLiteral("answer %1").arg(talking)), QStringList{"ok"});
    ASSERT_TRUE(waitFor([&] { return handled.contains(talking, CallCenter::IncomingCallConnected); }));
    tab = frameOf(p, talking);
    showTab(tab);
    m_driver.answers = {mbYes};
    ASSERT_TRUE(waitFor([&] { return tab->btnComplete->isEnabled(); }));
    QTest::mouseClick(tab->btnComplete, Qt::LeftButton);
    EXPECT_TRUE(server.waitForJournal(QStringLiteral("Line#101.CancelDial(%1)").arg(talking)));
    EXPECT_EQ(m_driver.messages, QStringList{tr("Current call is active. Are you sure you want to break the call?")});
    server.kill();
}

// "Number is busy" is said of the number the panel dialled: it stays while
// the panel reads a list of names or is asked to dial that number again,
// and goes when the panel is given another contact's or company's number to
// dial, from the call-centre bar's Dial in their sections, whose Dial then
// works. Through the bar, the panel's own boxes and the sections, with the
// mouse.
TEST_F(SilentCallCentreTest, TheBusyNoticeGoesWithTheNumberItWasAbout)
{
    SimulatorProcess server;
    ASSERT_TRUE(server.start());
    TCallProcessor* p = connectTo(server, kRegistration, kCallTimeout);
    ASSERT_TRUE(p->IsConnected(true)) << m_driver.messages.join(u'\n').toStdString();
    m_driver.onOtherModal = [](QWidget*) {};
    const QString busy = TranslateText(QStringLiteral("Number is busy"));
    // the notice on the panel, as the operator reads it
    const auto notice = [](TfmCallCenterDial* dial) {
        return dial->MessageType() == 0 ? QString() : dial->lblMessage()->text().trimmed();
    };
    // a pick box's list dropped down by a click on its arrow, then closed
    const auto dropDown = [](QComboBox* box) {
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.editable = box->isEditable();
        const QRect arrow = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, box);
        QTest::mouseClick(box, Qt::LeftButton, {}, arrow.center());
        EXPECT_TRUE(QTest::qWaitFor([box] { return box->view()->isVisible(); })) << "the list dropped down";
        QTest::keyClick(box->view(), Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([box] { return !box->view()->isVisible(); }));
    };

    // a number typed on the panel, dialled, busy
    QTest::mouseClick(barButton(QStringLiteral("ccDial")), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return fmCallCenterDial != nullptr; }));
    TfmCallCenterDial* dial = fmCallCenterDial;
    QTest::mouseClick(dial->edPhoneNumber->lineEdit(), Qt::LeftButton);
    QTest::keyClicks(dial->edPhoneNumber->lineEdit(), QStringLiteral("5550001"));
    ASSERT_TRUE(dial->btnDial->isEnabled());
    QTest::mouseClick(dial->btnDial, Qt::LeftButton);
    int call = 0;
    ASSERT_TRUE(waitFor([&] { return fmCallCenterDial == dial && (call = dial->CallID()) > 0; }));
    ASSERT_EQ(server.command(QStringLiteral("busy %1").arg(call)), QStringList{"ok"});
    ASSERT_TRUE(waitFor([&] { return notice(dial) == busy; })) << notice(dial).toStdString();
    // the line lets the busy call go; the panel stays to say so
    ASSERT_EQ(server.command(QStringLiteral("finish %1").arg(call)), QStringList{"ok"});
    ASSERT_TRUE(waitFor([&] { return dial->CallID() == 0; }));
    ASSERT_EQ(fmCallCenterDial, dial);

    // the contacts' and companies' names read for their lists: the notice
    // is the panel's still, in its own words
    for (auto [mode, box] : {std::pair{dial->rbContactDial, static_cast<QComboBox*>(dial->edContact)},
                             std::pair{dial->rbCompanyDial, static_cast<QComboBox*>(dial->edCompany)}}) {
        SCOPED_TRACE(box->objectName().toStdString());
        QTest::mouseClick(mode, Qt::LeftButton, {}, QPoint(6, mode->height() / 2));
        ASSERT_TRUE(mode->isChecked());
        dropDown(box);
        EXPECT_EQ(dial->MessageType(), 2);
        EXPECT_EQ(notice(dial).toStdString(), busy.toStdString());
        EXPECT_FALSE(dial->btnDial->isEnabled());
    }
    QTest::mouseClick(dial->rbPhoneNumberDial, Qt::LeftButton, {}, QPoint(6, dial->rbPhoneNumberDial->height() / 2));
    ASSERT_EQ(dial->GetPhone(), QStringLiteral("5550001"));

    // Dial on the bar again where there is no one to dial: the same number, the same notice
    QTest::mouseClick(barButton(QStringLiteral("ccDial")), Qt::LeftButton);
    ASSERT_EQ(fmCallCenterDial, dial);
    EXPECT_EQ(dial->GetPhone(), QStringLiteral("5550001"));
    EXPECT_EQ(notice(dial).toStdString(), busy.toStdString());

    // a contact's and then a company's number to dial: the panel starts afresh for each
    struct Case
    {
        const char* section;
        qint64 id;
        const char* phone;
    };
    for (const Case& c : {Case{"bContact", 61, "204"}, Case{"bCompany", 50, "4951234567"}}) {
        SCOPED_TRACE(c.section);
        TSectionRequest request;
        request.id = c.id;
        ASSERT_TRUE(frmMain->OpenSection(QString::fromLatin1(c.section), request));
        QTest::mouseClick(barButton(QStringLiteral("ccDial")), Qt::LeftButton);
        ASSERT_EQ(fmCallCenterDial, dial);
        ASSERT_TRUE(waitFor([&] { return dial->GetPhone() == QLatin1String(c.phone); })) << dial->GetPhone().toStdString();
        EXPECT_EQ(dial->MessageType(), 0) << notice(dial).toStdString();
        EXPECT_TRUE(dial->btnDial->isEnabled());
        // and a busy number of this one is told again
        QTest::mouseClick(dial->btnDial, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return fmCallCenterDial == dial && (call = dial->CallID()) > 0; }));
        ASSERT_EQ(server.command(QStringLiteral("busy %1").arg(call)), QStringList{"ok"});
        EXPECT_TRUE(waitFor([&] { return notice(dial) == busy; })) << notice(dial).toStdString();
        ASSERT_EQ(server.command(QStringLiteral("finish %1").arg(call)), QStringList{"ok"});
        ASSERT_TRUE(waitFor([&] { return dial->CallID() == 0; }));
    }
    server.kill(); // the requests it holds would keep it until their stall ends
}

// Notes typed into a call's tab over the notes of its task that another
// user changed meanwhile are written only as the operator decides, asked as
// any edit dialog asks: Yes writes his over theirs, No shows theirs and
// drops his, Cancel goes back to the tab with his notes and the call as
// they were.
TEST_F(SilentCallCentreTest, NotesTypedOverATaskChangedMeanwhileAreWrittenOnlyAsTheOperatorSays)
{
    const QDateTime start = addTaskForIvan();
    SimulatorProcess server;
    ASSERT_TRUE(server.start());
    TCallProcessor* p = connectTo(server, kRegistration, kCallTimeout);
    ASSERT_TRUE(p->IsConnected(true)) << m_driver.messages.join(u'\n').toStdString();
    EditorOk editor;
    m_driver.onOtherModal = [](QWidget*) {};
    const auto notesOf = [&] {
        QSqlQuery q(m_db.connection().database());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT Description FROM cm_Task WHERE id = 70")) && q.next());
        QTextDocument notes;
        RtfReader::read(q.value(0).toString().toUtf8(), notes);
        return notes.toPlainText();
    };
    const QString question = TranslateText(QStringLiteral("msgRecordChangedMeanwhile"), tr("msgSomeoneElse"));

    struct Case
    {
        const char* name;
        TMsgDlgBtn answer;
        const char* written; // the task's notes once the call is registered
    };
    for (const Case& c : {Case{"Yes", mbYes, "old, agreed"}, Case{"No", mbNo, "Changed elsewhere"},
                          Case{"Cancel", mbCancel, "old, agreed"}}) {
        SCOPED_TRACE(c.name);
        QSqlQuery other(m_db.connection().database());
        ASSERT_TRUE(other.exec(QStringLiteral("UPDATE cm_Task SET Description = 'old' WHERE id = 70")));
        TfmCallCenterDial* dial = openDialForTask(start);
        ASSERT_NE(dial, nullptr);
        server.command(QStringLiteral("clear"));
        QTest::mouseClick(dial->btnDial, Qt::LeftButton);
        ASSERT_TRUE(server.waitForJournal(QStringLiteral("Line#101.Dial(0, \"74951234567\", 70)")));
        int call = 0;
        ASSERT_TRUE(waitFor([&] { return fmCallCenterDial == dial && (call = dial->CallID()) > 0; }));
        ASSERT_EQ(server.command(QStringLiteral("connect %1").arg(call)), QStringList{"ok"});
        ASSERT_TRUE(waitFor([&] { return frameOf(p, call) != nullptr; }));
        QPointer<TfmCallDetails> tab = frameOf(p, call);
        showTab(tab);
        ASSERT_EQ(tab->edtContent->toPlainText(), QStringLiteral("old"));

        // another user writes the task's notes; the operator types his
        ASSERT_TRUE(other.exec(QStringLiteral("UPDATE cm_Task SET Description = 'Changed elsewhere' WHERE id = 70")));
        clickAndType(tab->edtContent, QStringLiteral(", agreed"));
        const int shown = editor.shown;
        m_driver.messages.clear();
        m_driver.answers = {mbYes, c.answer}; // the call is active: ended; then the notes
        QTest::mouseClick(tab->btnCompleteAndCreate, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return m_driver.messages.size() >= 2; })) << m_driver.messages.join(u'\n').toStdString();
        EXPECT_EQ(m_driver.messages.at(1).toStdString(), question.toStdString());
        if (c.answer != mbYes) {
            ASSERT_TRUE(waitFor([&] { return m_driver.answers.isEmpty() && QApplication::activeModalWidget() == nullptr; }));
            ASSERT_FALSE(tab.isNull()) << "back in the tab";
            EXPECT_EQ(editor.shown, shown) << "nothing registered";
            EXPECT_EQ(notesOf(), QStringLiteral("Changed elsewhere"));
            EXPECT_TRUE(p->Line()->GetCallIsActive(call)) << "the call goes on";
            EXPECT_EQ(tab->edtContent->toPlainText(),
                      c.answer == mbNo ? QStringLiteral("Changed elsewhere") : QStringLiteral("old, agreed"));
            // completed again: the call ended, and the notes he went back
            // to asked about once more
            m_driver.answers = c.answer == mbNo ? QList<TMsgDlgBtn>{mbYes} : QList<TMsgDlgBtn>{mbYes, mbYes};
            QTest::mouseClick(tab->btnCompleteAndCreate, Qt::LeftButton);
        }
        ASSERT_TRUE(waitFor([&] { return editor.shown == shown + 1 && tab.isNull(); }, 15000))
            << m_driver.messages.join(u'\n').toStdString();
        EXPECT_EQ(notesOf(), QString::fromLatin1(c.written));
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM cm_Task")), 1) << "the call went into its task";
    }
    server.kill();
}


// Notes of the call's task another user changes while the operator has
// the task editor open to register the call: its OK asks as it asks about
// the task's own row. Yes writes his notes over theirs; No keeps theirs and
// drops his (the editor's next OK saves without them); Cancel writes
// nothing and goes back to the editor with his notes still to be saved (its
// next OK asks again).
TEST_F(SilentCallCentreTest, NotesChangedWhileTheTaskEditorIsOpenAreAskedAboutThere)
{
    const QDateTime start = addTaskForIvan();
    SimulatorProcess server;
    ASSERT_TRUE(server.start());
    TCallProcessor* p = connectTo(server, kRegistration, kCallTimeout);
    ASSERT_TRUE(p->IsConnected(true)) << m_driver.messages.join(u'\n').toStdString();
    m_driver.onOtherModal = [](QWidget*) {};
    const auto notesOf = [&] {
        QSqlQuery q(m_db.connection().database());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT Description FROM cm_Task WHERE id = 70")) && q.next());
        QTextDocument notes;
        RtfReader::read(q.value(0).toString().toUtf8(), notes);
        return notes.toPlainText();
    };
    const QString question = TranslateText(QStringLiteral("msgRecordChangedMeanwhile"), tr("msgSomeoneElse"));
    struct Case
    {
        const char* name;
        TMsgDlgBtn answer;
        const char* written; // the task's notes once the editor closed
    };
    const Case* current = nullptr;
    // after the first OK: whether the editor stayed open, and the notes then
    bool stayedOpen = false;
    QString notesMeanwhile;
    // the other user writes the notes once the editor shows; OK clicked,
    // and once more when the answer left the editor open
    EditorAnswer editor([&](TfrmEditTemplate& shown) {
        QSqlQuery other(m_db.connection().database());
        EXPECT_TRUE(other.exec(QStringLiteral("UPDATE cm_Task SET Description = 'Changed meanwhile' WHERE id = 70")));
        QTest::mouseClick(shown.btnOK(), Qt::LeftButton);
        stayedOpen = shown.isVisible();
        notesMeanwhile = notesOf();
        if (!stayedOpen)
            return;
        if (current->answer == mbCancel)
            m_driver.answers = {mbYes}; // asked again: his notes over theirs
        QTest::mouseClick(shown.btnOK(), Qt::LeftButton);
    });
    for (const Case& c : {Case{"Yes", mbYes, "old, agreed"}, Case{"No", mbNo, "Changed meanwhile"},
                          Case{"Cancel", mbCancel, "old, agreed"}}) {
        SCOPED_TRACE(c.name);
        current = &c;
        QSqlQuery other(m_db.connection().database());
        ASSERT_TRUE(other.exec(QStringLiteral("UPDATE cm_Task SET Description = 'old' WHERE id = 70")));
        TfmCallCenterDial* dial = openDialForTask(start);
        ASSERT_NE(dial, nullptr);
        server.command(QStringLiteral("clear"));
        QTest::mouseClick(dial->btnDial, Qt::LeftButton);
        ASSERT_TRUE(server.waitForJournal(QStringLiteral("Line#101.Dial(0, \"74951234567\", 70)")));
        int call = 0;
        ASSERT_TRUE(waitFor([&] { return fmCallCenterDial == dial && (call = dial->CallID()) > 0; }));
        ASSERT_EQ(server.command(QStringLiteral("connect %1").arg(call)), QStringList{"ok"});
        ASSERT_TRUE(waitFor([&] { return frameOf(p, call) != nullptr; }));
        QPointer<TfmCallDetails> tab = frameOf(p, call);
        showTab(tab);
        clickAndType(tab->edtContent, QStringLiteral(", agreed"));
        const int shown = editor.shown;
        m_driver.messages.clear();
        m_driver.answers = {mbYes, c.answer}; // the call is active: ended; then the notes
        QTest::mouseClick(tab->btnCompleteAndCreate, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return tab.isNull() && editor.shown == shown + 1; }, 15000))
            << m_driver.messages.join(u'\n').toStdString();
        ASSERT_GE(m_driver.messages.size(), 2) << m_driver.messages.join(u'\n').toStdString();
        EXPECT_EQ(m_driver.messages.at(1).toStdString(), question.toStdString());
        EXPECT_EQ(stayedOpen, c.answer != mbYes) << "Yes saves; No and Cancel go back to the editor";
        EXPECT_EQ(notesMeanwhile, c.answer == mbYes ? QStringLiteral("old, agreed") : QStringLiteral("Changed meanwhile"))
            << "nothing of his written before he says so";
        // Cancel is asked once more at the next OK; No is not
        EXPECT_EQ(m_driver.messages.size(), c.answer == mbCancel ? 3 : 2) << m_driver.messages.join(u'\n').toStdString();
        EXPECT_EQ(notesOf(), QString::fromLatin1(c.written));
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM cm_Task")), 1) << "the call went into its task";
        EXPECT_EQ(m_driver.reports, 0);
    }
    server.kill();
}


// A contact or company the call's tab shows, deleted by another user while
// the call goes on: the call is still registered when the operator
// completes it, into a task without it, and he is told in plain words what
// was gone; what he typed is not lost, and no error report.
TEST_F(SilentCallCentreTest, ACallWhoseContactOrCompanyWasDeletedMeanwhileIsRegisteredWithoutIt)
{
    addTaskDictionaries();
    SimulatorProcess server;
    ASSERT_TRUE(server.start());
    TCallProcessor* p = connectTo(server, kRegistration, kCallTimeout);
    ASSERT_TRUE(p->IsConnected(true)) << m_driver.messages.join(u'\n').toStdString();
    EditorOk editor;
    m_driver.onOtherModal = [](QWidget*) {};
    QMultiHash<int, int> handled;
    QObject::connect(p, &TCallProcessor::callEventArrived, p, [&](int type, int call) { handled.insert(call, type); });

    struct Case
    {
        const char* name;
        QStringList deletes; // what the other user does
        const char* gone;    // its name on the tab
        int contact, company; // what the task is linked to
    };
    const Case cases[] = {
        {"the contact",
         {"DELETE FROM cm_ContactPhone WHERE Contact_id = 60", "DELETE FROM cm_Contact WHERE id = 60"},
         "Ivan Smith", 0, 50},
        {"the company",
         {"UPDATE cm_Contact SET Company_id = NULL WHERE Company_id = 51", "DELETE FROM cm_CompanyPhone WHERE Company_id = 51",
          "DELETE FROM cm_Company WHERE id = 51"},
         "Beta", 63, 0},
    };
    const int dialled[] = {60, 63};
    for (int i = 0; i < 2; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // the contact dialled from the panel; his call answered
        p->ShowDialFrame(0, TDialSubjectType::dsContact, dialled[i], QString(), -1);
        TfmCallCenterDial* dial = fmCallCenterDial;
        ASSERT_NE(dial, nullptr);
        QTest::mouseClick(dial->btnDial, Qt::LeftButton);
        int call = 0;
        ASSERT_TRUE(waitFor([&] { return fmCallCenterDial == dial && (call = dial->CallID()) > 0; }));
        ASSERT_TRUE(waitFor([&] { return handled.contains(call, CallCenter::OutgoingCall); }));
        ASSERT_EQ(server.command(QStringLiteral("connect %1").arg(call)), QStringList{"ok"});
        ASSERT_TRUE(waitFor([&] { return frameOf(p, call) != nullptr; }));
        QPointer<TfmCallDetails> tab = frameOf(p, call);
        showTab(tab);
        ASSERT_EQ(tab->ContactID(), dialled[i]);
        ASSERT_GT(tab->CompanyID(), 0);

        QSqlQuery other(m_db.connection().database());
        for (const QString& statement : c.deletes)
            ASSERT_TRUE(other.exec(statement)) << other.lastError().text().toStdString();
        const QString subject = QStringLiteral("Without %1").arg(QString::fromLatin1(c.gone));
        clickAndType(tab->edtSubject, subject);
        m_driver.messages.clear();
        m_driver.answers = {mbYes}; // the call is active: ended
        const int shown = editor.shown;
        QTest::mouseClick(tab->btnCompleteAndCreate, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return tab.isNull() && editor.shown == shown + 1; }, 15000))
            << m_driver.messages.join(u'\n').toStdString();
        ASSERT_TRUE(waitFor([&] { return QApplication::activeModalWidget() == nullptr; }));
        EXPECT_EQ(m_driver.reports, 0);
        EXPECT_TRUE(m_driver.messages.contains(TranslateText(QStringLiteral("msgCallSubjectDeletedMeanwhile"),
                                                             QString::fromLatin1(c.gone))
                                               + u'\n' + tr("msgCallRegistered")))
            << m_driver.messages.join(u'\n').toStdString();
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM cm_Task WHERE Name = '%1'").arg(subject)), 1);
        EXPECT_EQ(count(QStringLiteral("SELECT coalesce(max(Company_id), 0) FROM cm_Task WHERE Name = '%1'").arg(subject)),
                  c.company);
        EXPECT_EQ(count(QStringLiteral("SELECT coalesce(max(Contact_id), 0) FROM cm_ContactInTask "
                                       "WHERE Task_id = (SELECT id FROM cm_Task WHERE Name = '%1')")
                            .arg(subject)),
                  c.contact);
    }
    FreeCallProcessor();
}


// A call's tab or the dial panel filled again by an event of the call (the
// incoming call answered, the outgoing call told connected once more, the
// dialled call told by the server) leaves every field the operator typed or
// chose in as he made it; the others follow the event.
TEST_F(CallViewsTest, WhatTheOperatorTypedStaysWhenAnEventFillsTheViewAgain)
{
    SimulatorProcess server;
    ASSERT_TRUE(server.start());
    TCallProcessor* p = connectTo(server, "AutoCompleteCalls=0\n");
    ASSERT_TRUE(p->IsConnected(true));
    frmMain->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frmMain));
    // the events the program has handled, by call
    QMultiHash<int, int> handled;
    QObject::connect(p, &TCallProcessor::callEventArrived, p, [&](int type, int call) { handled.insert(call, type); });
    const auto handledTimes = [&](int call, int type) { return int(handled.values(call).count(type)); };

    // the operator's own words in the subject, the notes and the company
    const auto typeWords = [&](TfmCallDetails* tab) {
        showTab(tab);
        clickAndType(tab->edtSubject, QStringLiteral("Callback tomorrow"));
        clickAndType(tab->edtContent, QStringLiteral("Wants a quote"));
        QTest::mouseClick(tab->edtCompany->lineEdit(), Qt::LeftButton);
        QTest::keyClick(tab->edtCompany, Qt::Key_A, Qt::ControlModifier);
        typeInto(tab->edtCompany, QStringLiteral("New Company Ltd"));
        QTest::mouseClick(tab->edtSubject, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return tab->chkCreateCompany->isChecked(); }));
    };
    const auto expectWords = [&](TfmCallDetails* tab) {
        EXPECT_EQ(tab->edtSubject->text(), QStringLiteral("Callback tomorrow"));
        EXPECT_EQ(tab->edtContent->toPlainText(), QStringLiteral("Wants a quote"));
        EXPECT_EQ(tab->edtCompany->currentText(), QStringLiteral("New Company Ltd"));
        EXPECT_TRUE(tab->chkCreateCompany->isChecked());
        EXPECT_EQ(tab->CompanyID(), -1);
        // the contact nobody touched is the one the number belongs to
        EXPECT_EQ(tab->edtContact->currentText(), QStringLiteral("Ivan Smith"));
        EXPECT_EQ(tab->ContactID(), 60);
    };

    {
        SCOPED_TRACE("an incoming call answered");
        const int call = server.commandValue(QStringLiteral("incoming 101 4951234567"));
        ASSERT_TRUE(waitFor([&] { return frameOf(p, call) != nullptr && handledTimes(call, CallCenter::IncomingCall) > 0; }));
        TfmCallDetails* tab = frameOf(p, call);
        EXPECT_EQ(tab->edtCompany->currentText(), QStringLiteral("Acme")) << "the number's company, found";
        typeWords(tab);
        ASSERT_EQ(server.command(QStringLiteral("answer %1").arg(call)), QStringList{"ok"});
        ASSERT_TRUE(waitFor([&] { return handledTimes(call, CallCenter::IncomingCallConnected) > 0; }));
        expectWords(tab);
        server.command(QStringLiteral("finish %1").arg(call));
        p->CloseDialFrame(0, true);
        tab->Close();
        ASSERT_TRUE(waitFor([&] { return frameOf(p, call) == nullptr; }));
    }
    {
        SCOPED_TRACE("an outgoing call told connected again");
        p->ShowDialFrame(0, TDialSubjectType::dsPhoneNumber, -1, QString(), -1);
        TfmCallCenterDial* dial = fmCallCenterDial;
        ASSERT_NE(dial, nullptr);
        QTest::mouseClick(dial->edPhoneNumber->lineEdit(), Qt::LeftButton);
        QTest::keyClicks(dial->edPhoneNumber, QStringLiteral("4951234567"));
        ASSERT_TRUE(dial->btnDial->isEnabled());
        QTest::mouseClick(dial->btnDial, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return dial->CallID() > 0; }));
        const int call = dial->CallID();

        // the dialled call told again by the server while the operator
        // types another number into the panel
        QTest::mouseClick(dial->edPhoneNumber->lineEdit(), Qt::LeftButton);
        QTest::keyClick(dial->edPhoneNumber, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(dial->edPhoneNumber, QStringLiteral("204"));
        const int told = handledTimes(call, CallCenter::OutgoingCall);
        ASSERT_EQ(server.command(QStringLiteral("event 101 OutgoingCall %1").arg(call)), QStringList{"ok"});
        ASSERT_TRUE(waitFor([&] { return handledTimes(call, CallCenter::OutgoingCall) > told; }));
        EXPECT_EQ(dial->edPhoneNumber->currentText(), QStringLiteral("204"));

        ASSERT_EQ(server.command(QStringLiteral("connect %1").arg(call)), QStringList{"ok"});
        ASSERT_TRUE(waitFor([&] { return frameOf(p, call) != nullptr; }));
        TfmCallDetails* tab = frameOf(p, call);
        typeWords(tab);
        const int connectedBefore = handledTimes(call, CallCenter::OutgoingCallConnected);
        ASSERT_EQ(server.command(QStringLiteral("event 101 OutgoingCallConnected %1").arg(call)), QStringList{"ok"});
        ASSERT_TRUE(waitFor([&] { return handledTimes(call, CallCenter::OutgoingCallConnected) > connectedBefore; }));
        expectWords(tab);
        server.command(QStringLiteral("finish %1").arg(call));
    }
}

// A call completed while the database cannot take it: what the operator typed
// stays in the tab for the next try, he is told once, nothing is asked after
// that, and his status is as it was.
class StoppedDatabaseCallTest : public CallViewsTest
{
protected:
    StoppedDatabaseCallTest()
    {
        if (onServer()) {
            const QString connection = m_db.connectionString();
            m_relay = std::make_unique<ServerProxy>(
                Connection::connectionValue(connection, QStringLiteral("Host")),
                Connection::connectionValue(connection, QStringLiteral("Port")).toInt());
        }
    }
    QString programConnectionString() override
    {
        return m_relay ? m_relay->route(m_db.connectionString()) : m_db.connectionString();
    }
    QByteArray programConnectionSettings() override { return m_relay ? "ConnectTimeout=4\n" : ""; }

    // An incoming call from a number nobody owns, answered, its tab shown
    // with the operator's subject and notes typed in.
    TfmCallDetails* answeredCallWithWords(SimulatorProcess& server, TCallProcessor* p, const QString& number,
                                          const QString& subject, int& call)
    {
        call = server.commandValue(QStringLiteral("incoming 101 ") + number);
        if (!waitFor([&] { return frameOf(p, call) != nullptr; }))
            return nullptr;
        TfmCallDetails* tab = frameOf(p, call);
        server.command(QStringLiteral("answer %1").arg(call));
        if (!waitFor([&] {
                tab->UpdateContents();
                return tab->btnCompleteAndCreate->isEnabled() && tab->Sheet()->highlighted();
            }))
            return nullptr;
        frmMain->activateWindow(); // back from the last call's task editor
        if (!QTest::qWaitForWindowActive(frmMain))
            return nullptr;
        showTab(tab);
        clickAndType(tab->edtSubject, subject);
        clickAndType(tab->edtContent, QStringLiteral("Notes of ") + subject);
        return tab;
    }
    // The call's end has been handled and no box is up any more.
    bool settled(const QMultiHash<int, int>& handled, int call)
    {
        return waitFor(
            [&] {
                return handled.values(call).contains(int(CallCenter::CallFinished))
                       && !QApplication::activeModalWidget() && !m_driver.messages.isEmpty();
            },
            20000);
    }

    std::unique_ptr<ServerProxy> m_relay;
};

TEST_F(StoppedDatabaseCallTest, ARegistrationTheStoppedServerFailsIsToldOnceAndTheTabKeepsItsWordsAndTheStatus)
{
    if (!m_relay)
        GTEST_SKIP() << "a database server that stops";
    SimulatorProcess server;
    ASSERT_TRUE(server.start());
    addTaskDictionaries();
    TCallProcessor* p = connectTo(server, QByteArray("AutoCompleteCalls=1\n") + kRegistration);
    ASSERT_TRUE(p->IsConnected(true)) << m_driver.messages.join(u'\n').toStdString();
    frmMain->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frmMain));
    // the Tasks section open, as the operator works
    ASSERT_TRUE(frmMain->OpenSection(QStringLiteral("bTask"), TSectionRequest{}));
    ASSERT_EQ(p->OperatorStatus(), int(CallCenter::OperatorReady));
    QMultiHash<int, int> handled;
    QObject::connect(p, &TCallProcessor::callEventArrived, p, [&](int type, int call) { handled.insert(call, type); });
    EditorOk editor;
    // the task editor is EditorOk's to answer; any other window is noted
    m_driver.onOtherModal = [this](QWidget* dialog) {
        if (!qobject_cast<TfrmEditTemplate*>(dialog)) {
            m_driver.messages << QString::fromLatin1(dialog->metaObject()->className());
            static_cast<QDialog*>(dialog)->reject();
        }
    };

    // every way the operator registers a call: the tab's button, its key,
    // and Yes to the question the call's end asks
    struct Way
    {
        const char* name;
        std::function<void(SimulatorProcess&, TfmCallDetails*, int)> complete;
    };
    const Way ways[] = {
        {"the button",
         [this](SimulatorProcess&, TfmCallDetails* tab, int) {
             m_driver.answers = {mbYes}; // the call is active: ended
             QTest::mouseClick(tab->btnCompleteAndCreate, Qt::LeftButton);
         }},
        {"the key",
         [this](SimulatorProcess&, TfmCallDetails* tab, int) {
             m_driver.answers = {mbYes};
             // the key reaches the window that is active, in the field he typed in
             frmMain->activateWindow();
             EXPECT_TRUE(QTest::qWaitForWindowActive(frmMain));
             tab->edtSubject->setFocus();
             EXPECT_TRUE(waitFor([&] { return tab->edtSubject->hasFocus(); }));
             QTest::keyClick(tab->edtSubject, Qt::Key_O, Qt::ControlModifier);
         }},
        {"the question at the call's end",
         [this](SimulatorProcess& server, TfmCallDetails*, int call) {
             m_driver.answers = {mbYes}; // "Register call in system?"
             server.command(QStringLiteral("finish %1").arg(call));
         }},
    };
    int n = 0;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        const QString subject = QStringLiteral("Stopped %1").arg(++n);
        int call = 0;
        QPointer<TfmCallDetails> tab = answeredCallWithWords(server, p, QStringLiteral("555010%1").arg(n), subject, call);
        ASSERT_NE(tab, nullptr);
        m_driver.messages.clear();
        m_relay->setRefusing(true);
        // a wait for the stopped server is given up as the user does, with
        // the wait window's Cancel
        bool ended = false;
        const WatchedWaits waits = WatchServerWaits(
            [&] {
                way.complete(server, tab, call);
                ended = settled(handled, call);
                QCoreApplication::processEvents(); // what the call's end left queued
            },
            [&] { m_relay->setRefusing(false); });
        ASSERT_TRUE(ended) << m_driver.messages.join(u'\n').toStdString();
        EXPECT_FALSE(waits.held);
        // (a list the program refreshes meanwhile may say that it could not
        // be read: that is not the registration's)
        const QString said = m_driver.messages.join(u'\n');
        const bool byQuestion = &way == &ways[2];
        EXPECT_EQ(m_driver.messages.count(tr("Register call in system?")), byQuestion ? 1 : 0)
            << "nothing asked after the failure: " << said.toStdString();
        EXPECT_EQ(QSet<QString>(m_driver.messages.cbegin(), m_driver.messages.cend()).size(),
                  m_driver.messages.size())
            << "each told once: " << said.toStdString();
        EXPECT_GE(m_driver.messages.size(), 2) << "the failure told: " << said.toStdString();
        ASSERT_FALSE(tab.isNull()) << "the tab stays";
        EXPECT_EQ(tab->edtSubject->text(), subject);
        EXPECT_EQ(tab->edtContent->toPlainText(), QStringLiteral("Notes of ") + subject);
        EXPECT_EQ(p->OperatorStatus(), int(CallCenter::OperatorReady)) << "the status he had";
        m_relay->setRefusing(false);

        // the server back: the same tab registers the call with his words
        m_driver.messages.clear();
        const int shown = editor.shown;
        QTest::mouseClick(tab->btnCompleteAndCreate, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return editor.shown == shown + 1 && tab.isNull(); }, 20000))
            << m_driver.messages.join(u'\n').toStdString();
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM cm_Task WHERE Name = '%1'").arg(subject)), 1);
        EXPECT_EQ(p->OperatorStatus(), int(CallCenter::OperatorReady));
    }
}

// "No" to opening the Tasks section writes nothing of the call: the tab stays
// as typed, nothing more is asked, and the next Complete and create writes it.
TEST_F(StoppedDatabaseCallTest, ARefusedTasksSectionKeepsTheTabAsTyped)
{
    SimulatorProcess server;
    ASSERT_TRUE(server.start());
    addTaskDictionaries();
    TCallProcessor* p = connectTo(server, QByteArray("AutoCompleteCalls=1\n") + kRegistration);
    ASSERT_TRUE(p->IsConnected(true)) << m_driver.messages.join(u'\n').toStdString();
    QMultiHash<int, int> handled;
    QObject::connect(p, &TCallProcessor::callEventArrived, p, [&](int type, int call) { handled.insert(call, type); });
    EditorOk editor;
    // the task editor is EditorOk's to answer; any other window is noted
    m_driver.onOtherModal = [this](QWidget* dialog) {
        if (!qobject_cast<TfrmEditTemplate*>(dialog)) {
            m_driver.messages << QString::fromLatin1(dialog->metaObject()->className());
            static_cast<QDialog*>(dialog)->reject();
        }
    };
    int call = 0;
    QPointer<TfmCallDetails> tab = answeredCallWithWords(server, p, QStringLiteral("5550200"), QStringLiteral("Refused"), call);
    ASSERT_NE(tab, nullptr);
    m_driver.messages.clear();
    m_driver.answers = {mbYes, mbNo}; // the active call ended; the Tasks section not opened
    QTest::mouseClick(tab->btnCompleteAndCreate, Qt::LeftButton);
    ASSERT_TRUE(settled(handled, call)) << m_driver.messages.join(u'\n').toStdString();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_driver.messages,
              (QStringList{tr("Current call is active. Are you sure you want to break the call?"),
                           tr("msgTaskPageIsNotActive")}));
    EXPECT_EQ(editor.shown, 0);
    ASSERT_FALSE(tab.isNull()) << "the tab stays";
    EXPECT_EQ(tab->edtSubject->text(), QStringLiteral("Refused"));
    EXPECT_EQ(tab->edtContent->toPlainText(), QStringLiteral("Notes of Refused"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM cm_Task WHERE Name = 'Refused'")), 0);
    EXPECT_EQ(p->OperatorStatus(), int(CallCenter::OperatorReady));

    m_driver.messages.clear();
    m_driver.answers = {mbYes}; // the Tasks section opened this time
    QTest::mouseClick(tab->btnCompleteAndCreate, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return editor.shown == 1 && tab.isNull(); }, 20000))
        << m_driver.messages.join(u'\n').toStdString();
    EXPECT_EQ(m_driver.messages, QStringList{tr("msgTaskPageIsNotActive")});
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM cm_Task WHERE Name = 'Refused'")), 1);
}

INSTANTIATE_TEST_SUITE_P(Languages, ExitWithCallTabsTest, ::testing::ValuesIn(kExitCases),
                         [](const ::testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace vcrm::test
