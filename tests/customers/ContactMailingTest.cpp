// Mail to the chosen contacts of the Contacts section, through the mail
// module's queue to a local SMTP server; the report parameters and the
// commands scripts call.
#include "mail/MailFixture.h"
#include "MailServers.h"

#include "controls/WebPanelStateStore.h"
#include "core/SectionOpeners.h"
#include "core/TStorage.h"
#include "core/TdmMain.h"
#include "core/registry/NewRecordRegistry.h"
#include "core/registry/ScriptLibraryRegistry.h"
#include "core/services/IReportRunner.h"
#include "customers/CustomersModule.h"
#include "customers/TfmContact.h"
#include "mail/MailModule.h"
#include "platform/data/ClientDataSet.h"
#include "platform/grid/DataGrid.h"
#include "platform/script/ScriptEngine.h"
#include "platform/store/Registry.h"

#include <QCheckBox>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace vcrm::test {
namespace {

struct RecordingReports : IReportRunner
{
    bool Ready() const override { return true; }
    void ClearParams() override { params.clear(); }
    void SetParam(const QString& name, const QVariant& value) override { params.insert(name, value); }
    void Run(const QString&, bool) override {}
    bool CanRead(qint64) override { return true; }
    QVariantMap params;
};

// The Contacts section as its registration makes it, logged in as the
// administrator, with the mail module and a default account of his.
class ContactMailing : public MailFixture
{
protected:
    void SetUp() override
    {
        MailFixture::SetUp();
        Registry::setDefaultFileName(m_appDir.filePath(QStringLiteral("registry.ini")));
        TStorage::installWebPanelStateStore();
        RegisterCustomersModule();
        RegisterMailModule();
        InstallMailReceiverWindow();
        login(5, true);
        host = std::make_unique<QWidget>();
        new QVBoxLayout(host.get());
        host->resize(1000, 700);
    }
    void TearDown() override
    {
        delete frame;
        host.reset();
        delete MailReceiverWindow();
        setWebPanelStateStore(nullptr);
        Registry::setDefaultFileName(QString());
        MailFixture::TearDown();
    }
    TfmContact& open()
    {
        const TSectionOpener* opener = FindSectionOpener(QStringLiteral("bContact"));
        EXPECT_NE(opener, nullptr);
        frame = static_cast<TfmContact*>(opener->create(host.get()));
        host->layout()->addWidget(frame);
        host->show();
        return *frame;
    }
    int count(const QString& sql) { return scalar(sql).toInt(); }

    std::unique_ptr<QWidget> host;
    TfmContact* frame = nullptr; // child of host
};

} // namespace

// Two hundred contacts, every tenth without an address, mailed without the
// composer; Cancel after about fifty: the messages queued before it reach
// the server whole, none after it, and the skipped ones are named.
TEST_F(ContactMailing, BulkMailStopsBetweenMessagesOnCancelAndNamesTheContactsWithoutAddress)
{
    SmtpSink sink;
    const qint64 account = addAccount(5, QStringLiteral("admin@example.org"), 1);
    exec(QStringLiteral("update cm_MailAccount set smtpserver = '127.0.0.1', smtpport = %1, smtptls = 0, "
                        "smtpsecurity = 2, issent = 0 where id = %2")
             .arg(sink.port())
             .arg(account));
    for (int i = 0; i < 200; ++i)
        exec(QStringLiteral("insert into cm_Contact (id, Name, Dear, isWorker, EMailAddress1, EMailAddress2) values "
                            "(%1, 'C%1', 'Dear <C%1>', 0, %2, %3)")
                 .arg(1000 + i)
                 .arg(i % 10 == 5 ? QStringLiteral("null") : QStringLiteral("'c%1@example.net'").arg(1000 + i))
                 .arg(i == 7 ? QStringLiteral("'second@example.net'") : QStringLiteral("null")));
    TfmContact& contacts = open();
    contacts.dxShowEditWindow()->setChecked(false);
    contacts.dxUseTemplate()->setChecked(false);
    const auto queued = [this] { return count(QStringLiteral("select count(*) from cm_MailMessage")); };
    // the user presses Cancel once about fifty messages stand in the queue
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        if (contacts.MailRun() && queued() >= 50) {
            contacts.MailRun()->Cancel();
            cancel.stop();
        }
    });
    cancel.start(0);
    MessageBoxRecorder boxes;
    contacts.lblSendToAllGroupClick();
    const TMassEmail::Result result = contacts.LastMailResult();
    EXPECT_TRUE(result.Cancelled);
    const int stored = queued();
    EXPECT_EQ(stored, result.Sent);
    EXPECT_GE(stored, 50);
    EXPECT_LT(stored, 200);
    // the contacts passed before Cancel: every tenth had no address (and
    // the fixture's user Third has none either)
    ASSERT_FALSE(result.WithoutAddress.isEmpty());
    for (const QString& name : result.WithoutAddress)
        EXPECT_TRUE(name == QLatin1String("Third") || (name.mid(1).toInt() - 1000) % 10 == 5) << name.toStdString();
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts().first().contains(result.WithoutAddress.first()));
    EXPECT_FALSE(dmMain->cdContact().controlsDisabled());

    StartSendReceive(true, false, true);
    ASSERT_TRUE(waitForSendReceive());
    const QList<SmtpSink::Received> got = sink.received(stored);
    ASSERT_EQ(got.size(), stored);
    QStringList to;
    for (const SmtpSink::Received& r : got) {
        to << r.rcptTos;
        EXPECT_TRUE(r.data.contains("\r\n\r\n")) << "a whole message";
    }
    EXPECT_TRUE(to.contains(QStringLiteral("c1000@example.net")));
    EXPECT_TRUE(to.contains(QStringLiteral("c1007@example.net"))) << "the first address before the second";
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_MailMessage where messagestatus is not null")), stored);
}

// Above ten recipients with the composer shown the user is asked first; a
// grid grouped by a column refuses both commands.
TEST_F(ContactMailing, ElevenWithTheComposerAreAskedForAndAGroupedListRefuses)
{
    addAccount(5, QStringLiteral("admin@example.org"), 1);
    for (int i = 0; i < 11; ++i)
        exec(QStringLiteral("insert into cm_Contact (id, Name, isWorker, EMailAddress1) values (%1, 'M%1', 0, 'm%1@x.example')")
                 .arg(60 + i));
    TfmContact& contacts = open();
    contacts.dxShowEditWindow()->setChecked(true);
    contacts.dxUseTemplate()->setChecked(false);
    MessageBoxRecorder boxes;
    boxes.answerWith({mbNo});
    contacts.lblSendToAllGroupClick();
    EXPECT_EQ(boxes.texts(), QStringList{TranslateText(QStringLiteral("msgMoreThan10SenderSureToProcess"))});
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_MailMessage")), 0);

    // the two boxes are kept for the next time
    contacts.dxShowEditWindow()->setChecked(false);
    contacts.dxUseTemplate()->setChecked(true);
    delete frame;
    frame = nullptr;
    TfmContact& again = open();
    EXPECT_FALSE(again.dxShowEditWindow()->isChecked());
    EXPECT_TRUE(again.dxUseTemplate()->isChecked());

    again.grdData()->groupByColumn(again.grdData()->columnOfField(QStringLiteral("Name")));
    ASSERT_FALSE(again.grdData()->groupedColumns().empty());
    boxes.clear();
    again.lblSendEmailClick();
    again.lblSendToAllGroupClick();
    EXPECT_EQ(boxes.texts(), QStringList(2, TranslateText(QStringLiteral("CantSendEmailWhenColumnGrouped"))));
}

// The report filter holds the chosen contacts' ids only; the script routines
// reach the section once it exists, the task's participant only after OK.
TEST_F(ContactMailing, ReportParametersAndTheScriptRoutines)
{
    RecordingReports reports;
    InstallReportRunner(&reports);
    const auto uninstall = qScopeGuard([] { InstallReportRunner(nullptr); });
    exec("update cm_Contact set Name = 'O''Neil' where id = 20");
    ScriptEngine scripter;
    ApplyScriptLibraries(scripter, nullptr);
    scripter.setScriptText(QStringLiteral("procedure Run; begin CreateContactTask; end;"));
    QList<QVariantMap> asked;
    RegisterNewRecordHandler(QStringLiteral("Task"), [&asked](const QVariantMap& presets) {
        asked << presets;
        return false; // the editor cancelled
    });
    const auto unregister = qScopeGuard([] { RegisterNewRecordHandler(QStringLiteral("Task"), {}); });
    scripter.call(QStringLiteral("Run")); // no section: nothing happens
    EXPECT_TRUE(asked.isEmpty());

    TfmContact& contacts = open();
    ASSERT_TRUE(dmMain->cdContact().locate(QStringLiteral("id"), 20));
    scripter.call(QStringLiteral("Run"));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().value(QStringLiteral("Contact_id")).toLongLong(), 20);
    EXPECT_TRUE(asked.first().value(QStringLiteral("Company_id")).isNull()) << "a contact without company";

    contacts.SetReportParams();
    EXPECT_EQ(reports.params.value(QStringLiteral("Filter")).toString(), QStringLiteral("cm_Contact.id in (20)"));
    EXPECT_EQ(reports.params.value(QStringLiteral("FilterText")).toString(),
              TranslateText(QStringLiteral("Contact")) + QStringLiteral(": 'O'Neil'"));
    contacts.grdData()->selectAll();
    contacts.SetReportParams();
    const QString filter = reports.params.value(QStringLiteral("Filter")).toString();
    EXPECT_TRUE(filter.startsWith(QStringLiteral("cm_Contact.id in (")));
    EXPECT_TRUE(filter.contains(QStringLiteral("5,")) || filter.contains(QStringLiteral(",5"))) << filter.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^cm_Contact\\.id in \\(\\d+(,\\d+)+\\)$")).match(filter).hasMatch())
        << filter.toStdString();
    EXPECT_TRUE(reports.params.value(QStringLiteral("Filter2")).toString().isEmpty());
}

} // namespace vcrm::test
