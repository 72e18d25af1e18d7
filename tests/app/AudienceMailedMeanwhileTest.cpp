// Two users on one database: a campaign's audience mailed from the Marketing
// section with a template, while another user changes a member's address
// and takes another member off the audience as the template list waits. The
// messages go to the members as stored once the template is chosen: the new
// address, and no message for the member gone, who is named.
#include "ModalDriver.h"
#include "ProgramWalk.h"
#include "StarterProgram.h"

#include "framework/dictionaries/TdictTemplate.h"
#include "framework/templates/TfmInnerTemplate.h"
#include "platform/grid/CustomGrid.h"
#include "platform/i18n/TranslateText.h"

#include <QCheckBox>
#include <QSqlQuery>
#include <QStyle>
#include <QStyleOptionButton>

namespace vcrm::test {
namespace {

class AudienceMailedMeanwhile : public WalkedProgram
{
};

TEST_P(AudienceMailedMeanwhile, TheMessagesGoToTheMembersAsStoredOnceTheTemplateIsChosen)
{
    addWalkedRecords();
    for (const char* member : {"Anna:anna@old.example", "Boris:boris@example.net"}) {
        const QString name = QString::fromLatin1(member).section(u':', 0, 0);
        exec(QStringLiteral("insert into cm_Contact (Name, EmailAddress1, isWorker) values ('%1', '%2', 0)")
                 .arg(name, QString::fromLatin1(member).section(u':', 1)));
        exec(QStringLiteral("insert into cm_EventMember (MarketingEvent_id, Contact_id, HasResponse) "
                            "select e.id, c.id, 0 from cm_MarketingEvent e, cm_Contact c where c.Name = '%1'")
                 .arg(name));
    }
    exec(QStringLiteral("insert into cm_MailAccount (Contact_id, address, sendername, pop3server, pop3username, "
                        "pop3port, smtpserver, smtpport, isdefault) values (%1, 'admin@example.org', 'Admin', "
                        "'pop.example.org', 'admin', 110, 'smtp.example.org', 25, 1)")
             .arg(m_adminId));
    exec(QStringLiteral("insert into cm_MailMessageTemplate (Name, Subject, Content, IsPrivate, Owner_id, Group_id) "
                        "select 'Offer', 'Our offer', '<html><body>Hello #TONAME#</body></html>', 0, %1, id "
                        "from cm_MailMessageTemplateGroup where IsRoot = 1")
             .arg(m_adminId));
    ModalDriver driver(logIn);
    driver.answerShownAgain = true;
    int templates = 0;
    driver.onOther = [&](QWidget* window) {
        // the template list: meanwhile the other user's changes, then the
        // template clicked and OK
        if (auto* list = qobject_cast<TdictTemplate*>(window)) {
            ++templates;
            exec(QStringLiteral("update cm_Contact set EmailAddress1 = 'anna@new.example' where Name = 'Anna'"));
            exec(QStringLiteral("delete from cm_EventMember where Contact_id = (select id from cm_Contact "
                                "where Name = 'Boris')"));
            CustomGrid* items = nullptr;
            for (CustomGrid* grid : list->findChildren<CustomGrid*>())
                if (grid->dataSet() == list->MainDataSet())
                    items = grid;
            if (items && clickGridRow(items, QStringLiteral("Offer")) && list->btnOK()->isEnabled())
                QTest::mouseClick(list->btnOK(), Qt::LeftButton);
        }
        if (window->isVisible())
            dismissWindow(window);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    frmMain->sectionButton(QStringLiteral("bMarketing"))->trigger();
    auto* campaigns = qobject_cast<TfmInnerTemplate*>(frmMain->CurrentSection());
    ASSERT_NE(campaigns, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clickListRow(campaigns, QStringLiteral("Spring fair")); }));
    // no composer for each message: the tick cleared with the mouse
    auto* composer = campaigns->findChild<QCheckBox*>(QStringLiteral("dxShowEditWindow"));
    ASSERT_NE(composer, nullptr);
    if (composer->isChecked()) {
        QStyleOptionButton option;
        option.initFrom(composer);
        QTest::mouseClick(composer, Qt::LeftButton, {},
                          composer->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, composer).center());
    }
    ASSERT_FALSE(composer->isChecked());
    auto* sendAll = campaigns->findChild<QWidget*>(QStringLiteral("lblSendToAllGroup"));
    ASSERT_NE(sendAll, nullptr);
    const qsizetype said = driver.messages.size();
    QTest::mouseClick(sendAll, Qt::LeftButton);
    EXPECT_EQ(templates, 1);
    const QStringList told = driver.messages.mid(said);
    EXPECT_EQ(told.size(), 1) << told.join(u'|').toStdString();
    EXPECT_TRUE(!told.isEmpty() && told.first().contains(QLatin1String("Boris"))
                && told.first().startsWith(TranslateText(QStringLiteral("msgAudienceMembersDeletedMeanwhile"))
                                               .section(QStringLiteral("%1"), 0, 0)))
        << told.join(u'|').toStdString();
    QSqlQuery sent(m_db.connection().database());
    ASSERT_TRUE(sent.exec(QStringLiteral("select Recipients from cm_MailMessage")));
    QStringList recipients;
    while (sent.next())
        recipients << sent.value(0).toString();
    ASSERT_EQ(recipients.size(), 1) << recipients.join(u'|').toStdString();
    EXPECT_TRUE(recipients.first().contains(QLatin1String("anna@new.example"))) << recipients.first().toStdString();
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(OnANewDatabase, AudienceMailedMeanwhile, ::testing::Values(int(Dictionary::English)),
                         [](const ::testing::TestParamInfo<int>&) { return std::string("English"); });

} // namespace
} // namespace vcrm::test
