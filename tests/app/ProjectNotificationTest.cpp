// The project's notification, clicked in its section's actions: the composer
// opens on the message, and what is linked to the project once it closes is
// the message as it is then. A message or a project a second connection
// deleted while the composer was open is linked to nothing, and the user
// meets no database error for it.
#include "ProgramWalk.h"
#include "StarterProgram.h"

#include "mail/TfrmEmailMessageEdit.h"
#include "platform/i18n/TranslateText.h"

#include <QPointer>
#include <QSqlQuery>

namespace vcrm::test {
namespace {

class ProjectNotification : public WalkedProgram
{
protected:
    // The administrator is the project's responsible with an address and a
    // default account to send from.
    void addNotifiedProject()
    {
        addWalkedRecords();
        exec(QStringLiteral("update cm_Contact set EMailAddress1 = 'admin@example.org', IsWorker = 1 where id = %1")
                 .arg(m_adminId));
        exec(QStringLiteral("update cm_Sale set Responsible_id = %1").arg(m_adminId));
        exec(QStringLiteral("insert into cm_MailAccount (Contact_id, address, sendername, pop3server, pop3username, "
                            "pop3port, smtpserver, smtpport, isdefault) values (%1, 'admin@example.org', 'Admin', "
                            "'pop.example.org', 'admin', 110, 'smtp.example.org', 25, 1)")
                 .arg(m_adminId));
    }
};

TEST_P(ProjectNotification, OnlyARecordStillStoredIsLinkedWhenTheComposerCloses)
{
    addNotifiedProject();
    enum Meanwhile { Nothing, MessageDeleted, ProjectDeleted };
    struct Case
    {
        const char* name;
        Meanwhile meanwhile;
        bool send;     // Send; else the window closed and its changes not kept
        qint64 linked; // links the case adds to the project
    };
    // the project deleted last: the cases before need it
    const Case cases[] = {{"sent", Nothing, true, 1},
                          {"closed without sending: the message made for it stays a draft", Nothing, false, 1},
                          {"message deleted, then closed without sending", MessageDeleted, false, 0},
                          {"project deleted, then sent", ProjectDeleted, true, 0}};
    ModalDriver driver(logIn);
    driver.answerShownAgain = true;
    const Case* current = nullptr;
    const QString keepChanges = TranslateText(QStringLiteral("msgSaveMailMessage"));
    driver.onMessage = [&](TMessageFormEx& box) {
        if (box.message() != keepChanges)
            return false;
        QTest::mouseClick(box.button(mbNo), Qt::LeftButton);
        return true;
    };
    driver.onOther = [&](QWidget* window) {
        auto* composer = qobject_cast<TfrmEmailMessageEdit*>(window);
        if (!composer) {
            dismissWindow(window);
            return;
        }
        // what the other user does while the composer is open
        QSqlQuery other(m_db.connection().database());
        if (current->meanwhile == MessageDeleted) {
            EXPECT_TRUE(other.exec(QStringLiteral("delete from cm_MailMessage where id = (select max(id) from "
                                                  "cm_MailMessage)")));
        } else if (current->meanwhile == ProjectDeleted) {
            EXPECT_TRUE(other.exec(QStringLiteral("delete from cm_Sale where Name = 'Deal'")));
        }
        if (current->send)
            composer->command(QStringLiteral("btnSend"))->trigger();
        else
            composer->close();
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    frmMain->sectionButton(QStringLiteral("bSales"))->trigger();
    auto* section = qobject_cast<TfmInnerTemplate*>(frmMain->CurrentSection());
    ASSERT_NE(section, nullptr);

    qint64 links = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        current = &c;
        const int said = int(driver.messages.size());
        click(*section, QStringLiteral("NOTIFY"));
        ASSERT_TRUE(QTest::qWaitFor([] { return !frmEmailMessageEdit || !frmEmailMessageEdit->isVisible(); }));
        links += c.linked;
        // every link names a stored project and a stored message
        EXPECT_EQ(count(QStringLiteral("select count(*) from cm_SaleInMessage l join cm_Sale s on s.id = l.Subj_id "
                                       "join cm_MailMessage m on m.id = l.Message_id")),
                  c.meanwhile == ProjectDeleted ? 0 : links);
        EXPECT_EQ(count(QStringLiteral("select count(*) from cm_SaleInMessage")), c.meanwhile == ProjectDeleted ? 0 : links);
        // no word but the composer's own question
        QStringList words = driver.messages.mid(said);
        words.removeAll(keepChanges);
        EXPECT_TRUE(words.isEmpty()) << words.join(u'\n').toStdString();
        EXPECT_EQ(driver.reports, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(OnANewDatabase, ProjectNotification, ::testing::Values(int(Dictionary::English)),
                         [](const ::testing::TestParamInfo<int>&) { return std::string("English"); });

} // namespace
} // namespace vcrm::test
