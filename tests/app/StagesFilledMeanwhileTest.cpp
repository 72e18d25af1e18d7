// Two users on one database: a campaign's stages filled in through the
// Marketing section's action while another user changes the campaign as the
// date dialog waits. The stages written are those of the campaign's type as
// stored once the date is chosen, a set the other filled in meanwhile is
// asked about as one found before, and a type he cleared writes nothing.
#include "ModalDriver.h"
#include "ProgramWalk.h"
#include "StarterProgram.h"

#include "controls/TWebStyleButton.h"
#include "core/TMessageFormEx.h"
#include "framework/templates/TfmInnerTemplate.h"
#include "marketing/TfrmDateInput.h"
#include "platform/i18n/TranslateText.h"

#include <QSqlQuery>

namespace vcrm::test {
namespace {

class StagesFilledMeanwhile : public WalkedProgram
{
protected:
    // The names of the campaign's stages, in the order of their dates.
    QStringList stagesOfTheCampaign()
    {
        QSqlQuery q(m_db.connection().database());
        q.exec(QStringLiteral("select s.Name from cm_EventStageInEvent e join cm_EventStage s on s.id = e.EventStage_id "
                              "order by e.DateBegin, e.id"));
        QStringList names;
        while (q.next())
            names << q.value(0).toString();
        return names;
    }
};

TEST_P(StagesFilledMeanwhile, TheStagesWrittenFollowTheCampaignAsStoredOnceTheDateIsChosen)
{
    addWalkedRecords();
    // the campaign's type has one stage; another type two of its own
    exec(QStringLiteral("insert into cm_EventStage (Name, OrderNumber, EventType_id, AverageDuration) "
                        "select 'Booth', 1, EventType_id, 1 from cm_MarketingEvent"));
    exec(QStringLiteral("insert into cm_EventType (Name) values ('Webinar')"));
    for (const char* stage : {"1:Invite", "2:Hold"})
        exec(QStringLiteral("insert into cm_EventStage (Name, OrderNumber, EventType_id, AverageDuration) "
                            "select '%1', %2, id, 2 from cm_EventType where Name = 'Webinar'")
                 .arg(QString::fromLatin1(stage).section(u':', 1), QString::fromLatin1(stage).section(u':', 0, 0)));
    ModalDriver driver(logIn);
    driver.answerShownAgain = true;
    QString meanwhile; // what the other user does while the date dialog waits
    int dates = 0;
    driver.onOther = [&](QWidget* window) {
        if (auto* dialog = qobject_cast<TfrmDateInput*>(window)) {
            ++dates;
            if (!meanwhile.isEmpty())
                exec(meanwhile);
            QTest::mouseClick(dialog->btnOK(), Qt::LeftButton);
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

    // the type changed meanwhile: the new type's stages
    meanwhile = QStringLiteral("update cm_MarketingEvent set EventType_id = "
                               "(select id from cm_EventType where Name = 'Webinar')");
    click(*campaigns, QStringLiteral("FILLSTAGES"));
    EXPECT_EQ(dates, 1);
    EXPECT_EQ(stagesOfTheCampaign(), (QStringList{QStringLiteral("Invite"), QStringLiteral("Hold")}));

    // stages filled in meanwhile: asked as when found before; No adds none,
    // Yes a second set
    const QString secondSet = TranslateText(QStringLiteral("msgMarketingEventHasStages"));
    exec(QStringLiteral("delete from cm_EventStageInEvent"));
    for (const TMsgDlgBtn answer : {mbNo, mbYes}) {
        SCOPED_TRACE(answer == mbNo ? "No" : "Yes");
        exec(QStringLiteral("delete from cm_EventStageInEvent"));
        meanwhile = QStringLiteral("insert into cm_EventStageInEvent (MarketingEvent_id, EventStage_id, DateBegin, "
                                   "DateEnd) select e.id, s.id, '2001-02-03 00:00:00', '2001-02-03 00:00:00' "
                                   "from cm_MarketingEvent e, cm_EventStage s where s.Name = 'Invite'");
        driver.onMessage = [&](TMessageFormEx& box) {
            TWebStyleButton* button = box.message() == secondSet ? box.button(answer) : nullptr;
            if (button)
                button->click();
            return button != nullptr;
        };
        const qsizetype said = driver.messages.size();
        click(*campaigns, QStringLiteral("FILLSTAGES"));
        driver.onMessage = {};
        EXPECT_EQ(driver.messages.mid(said), QStringList{secondSet});
        EXPECT_EQ(stagesOfTheCampaign().size(), answer == mbNo ? 1 : 3) << stagesOfTheCampaign().join(u' ').toStdString();
    }

    // the type cleared meanwhile: said, nothing written
    exec(QStringLiteral("delete from cm_EventStageInEvent"));
    meanwhile = QStringLiteral("update cm_MarketingEvent set EventType_id = null");
    const qsizetype said = driver.messages.size();
    click(*campaigns, QStringLiteral("FILLSTAGES"));
    EXPECT_EQ(driver.messages.mid(said), QStringList{TranslateText(QStringLiteral("msgMarketingTypeMustBeSet"))});
    EXPECT_EQ(stagesOfTheCampaign(), QStringList());
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(OnANewDatabase, StagesFilledMeanwhile, ::testing::Values(int(Dictionary::English)),
                         [](const ::testing::TestParamInfo<int>&) { return std::string("English"); });

} // namespace
} // namespace vcrm::test
