// Two users on one database: a campaign's audience mailed from the Marketing
// section with a template, and contacts mailed from the Contacts section,
// while another user changes a member's address and takes another member off
// the audience (deletes the contact) as the template list waits. The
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
#include <QTreeView>
#include <QSqlQuery>
#include <QStyle>
#include <QStyleOptionButton>

#include <functional>
#include <utility>

namespace vcrm::test {
namespace {

class AudienceMailedMeanwhile : public WalkedProgram
{
protected:
    // Anna and Boris, with addresses, the administrator's default account
    // and a template.
    void addMembersAccountAndTemplate()
    {
        for (const char* member : {"Anna:anna@old.example", "Boris:boris@example.net"}) {
            const QString name = QString::fromLatin1(member).section(u':', 0, 0);
            exec(QStringLiteral("insert into cm_Contact (Name, EmailAddress1, isWorker) values ('%1', '%2', 0)")
                     .arg(name, QString::fromLatin1(member).section(u':', 1)));
            exec(QStringLiteral("insert into cm_admContactRight (Subj_id, Contact_id, CanRead, CanWrite) "
                                "select id, %1, 1, 1 from cm_Contact where Name = '%2'")
                     .arg(m_adminId)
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
    }

    // The template list answered: `meanwhile` first, then the template
    // clicked and OK.
    static void chooseTemplate(QWidget* window, const std::function<void()>& meanwhile, int& templates)
    {
        auto* list = qobject_cast<TdictTemplate*>(window);
        if (!list)
            return;
        ++templates;
        meanwhile();
        CustomGrid* items = nullptr;
        for (CustomGrid* grid : list->findChildren<CustomGrid*>())
            if (grid->dataSet() == list->MainDataSet())
                items = grid;
        if (items && clickGridRow(items, QStringLiteral("Offer")) && list->btnOK()->isEnabled())
            QTest::mouseClick(list->btnOK(), Qt::LeftButton);
    }

    // The ticks of the mail panel set with the mouse: no composer for each
    // message, a template for them.
    static void noComposerButATemplate(QWidget& section)
    {
        for (const auto& [name, ticked] : {std::pair{"dxShowEditWindow", false}, std::pair{"dxUseTemplate", true}}) {
            auto* tick = section.findChild<QCheckBox*>(QLatin1String(name));
            ASSERT_NE(tick, nullptr) << name;
            if (tick->isChecked() != ticked) {
                QStyleOptionButton option;
                option.initFrom(tick);
                QTest::mouseClick(tick, Qt::LeftButton, {},
                                  tick->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, tick).center());
            }
            ASSERT_EQ(tick->isChecked(), ticked) << name;
        }
    }

    QStringList recipients()
    {
        QSqlQuery sent(m_db.connection().database());
        EXPECT_TRUE(sent.exec(QStringLiteral("select Recipients from cm_MailMessage")));
        QStringList all;
        while (sent.next())
            all << sent.value(0).toString();
        return all;
    }

    // Clicks the section's send link (no composer, a template chosen): Boris,
    // gone meanwhile, is told in `goneText` alone, and one message goes to
    // Anna's address as stored now.
    void sendsToAnnaAlone(QWidget& section, const char* link, const ModalDriver& driver, const int& templates,
                          const char* goneText)
    {
        noComposerButATemplate(section);
        auto* send = section.findChild<QWidget*>(QString::fromLatin1(link));
        ASSERT_NE(send, nullptr);
        const qsizetype said = driver.messages.size();
        QTest::mouseClick(send, Qt::LeftButton);
        EXPECT_EQ(templates, 1);
        const QStringList told = driver.messages.mid(said);
        EXPECT_EQ(told, QStringList{TranslateText(QString::fromLatin1(goneText), QStringLiteral("Boris"))});
        const QStringList sent = recipients();
        ASSERT_EQ(sent.size(), 1) << sent.join(u'|').toStdString();
        EXPECT_TRUE(sent.first().contains(QLatin1String("anna@new.example"))) << sent.first().toStdString();
    }
};

TEST_P(AudienceMailedMeanwhile, TheMessagesGoToTheMembersAsStoredOnceTheTemplateIsChosen)
{
    addWalkedRecords();
    addMembersAccountAndTemplate();
    exec(QStringLiteral("insert into cm_EventMember (MarketingEvent_id, Contact_id, HasResponse) "
                        "select e.id, c.id, 0 from cm_MarketingEvent e, cm_Contact c where c.Name in ('Anna', 'Boris')"));
    ModalDriver driver(logIn);
    driver.answerShownAgain = true;
    int templates = 0;
    driver.onOther = [&](QWidget* window) {
        chooseTemplate(window, [&] {
            exec(QStringLiteral("update cm_Contact set EmailAddress1 = 'anna@new.example' where Name = 'Anna'"));
            exec(QStringLiteral("delete from cm_EventMember where Contact_id = (select id from cm_Contact "
                                "where Name = 'Boris')"));
        }, templates);
        if (window->isVisible())
            dismissWindow(window);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    frmMain->sectionButton(QStringLiteral("bMarketing"))->trigger();
    auto* campaigns = qobject_cast<TfmInnerTemplate*>(frmMain->CurrentSection());
    ASSERT_NE(campaigns, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clickListRow(campaigns, QStringLiteral("Spring fair")); }));
    sendsToAnnaAlone(*campaigns, "lblSendToAllGroup", driver, templates, "msgAudienceMembersDeletedMeanwhile");
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();
}

// The same from the Contacts section: Anna and Boris chosen in the list
// with the mouse, Send e-mail; meanwhile Anna's address changes and Boris is
// deleted.
TEST_P(AudienceMailedMeanwhile, ChosenContactsAreMailedAsStoredOnceTheTemplateIsChosen)
{
    addWalkedRecords();
    addMembersAccountAndTemplate();
    ModalDriver driver(logIn);
    driver.answerShownAgain = true;
    int templates = 0;
    driver.onOther = [&](QWidget* window) {
        chooseTemplate(window, [&] {
            exec(QStringLiteral("update cm_Contact set EmailAddress1 = 'anna@new.example' where Name = 'Anna'"));
            exec(QStringLiteral("delete from cm_admContactRight where Subj_id = (select id from cm_Contact "
                                "where Name = 'Boris')"));
            exec(QStringLiteral("delete from cm_Contact where Name = 'Boris'"));
        }, templates);
        if (window->isVisible())
            dismissWindow(window);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    frmMain->sectionButton(QStringLiteral("bContact"))->trigger();
    auto* contacts = qobject_cast<TfmInnerTemplate*>(frmMain->CurrentSection());
    ASSERT_NE(contacts, nullptr);
    QTreeView* view = contacts->grdData()->view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return clickListRow(contacts, QStringLiteral("Anna")); }));
    const QModelIndex boris = cellAnywhere(*view, QStringLiteral("Boris"));
    ASSERT_TRUE(boris.isValid());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, view->visualRect(boris).center());
    sendsToAnnaAlone(*contacts, "lblSendEmail", driver, templates, "msgMailContactsDeletedMeanwhile");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !cellAnywhere(*view, QStringLiteral("Boris")).isValid(); }))
        << "the list still shows the deleted contact";
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(OnANewDatabase, AudienceMailedMeanwhile, ::testing::Values(int(Dictionary::English)),
                         [](const ::testing::TestParamInfo<int>&) { return std::string("English"); });

} // namespace
} // namespace vcrm::test
