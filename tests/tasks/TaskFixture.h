#pragma once

#include "core/MessageBoxRecorder.h"
#include "core/RightsFixture.h"
#include "core/SectionOpeners.h"
#include "core/SystemSettings.h"
#include "core/services/IMainWindow.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "sales/SalesModule.h"
#include "sales/TdmSales.h"
#include "tasks/TaskCreation.h"
#include "tasks/TasksModule.h"
#include "tasks/TdmTask.h"

#include <QApplication>
#include <QTimer>

#include <functional>
#include <memory>

namespace vcrm::test {

// Where the go-to items of the tasks pages lead.
struct GoToRecorder : IMainWindow
{
    GoToRecorder() { SetMainWindow(this); }
    ~GoToRecorder() override { SetMainWindow(nullptr); }
    QWidget* Window() override { return nullptr; }
    const TSystemSettings& SystemSettings() const override { return settings; }
    bool OpenSection(const QString& button, const TSectionRequest& request) override
    {
        QString text = button + u':' + QString::number(request.id);
        if (request.contactId > 0 || request.periodStart.isValid())
            text += QStringLiteral(" by %1 %2..%3")
                        .arg(request.contactId)
                        .arg(request.periodStart.toString(QStringLiteral("yyyy-MM-dd hh:mm")),
                             request.periodEnd.toString(QStringLiteral("yyyy-MM-dd hh:mm")));
        opened << text;
        return true;
    }
    bool OpenContacts(int contactId, int) override
    {
        opened << QStringLiteral("contacts:%1").arg(contactId);
        return true;
    }
    void SetStatusText(const QString&) override {}
    void SetStatusProgress(int, int) override {}
    TSystemSettings settings;
    QStringList opened;
};

// The rights fixture's users and companies (15 User logged in, not an
// administrator) with the sales and task modules and a small task world:
//   types 1 Call, 2 Meeting; states 1 New (start), 2 Done (finish), 3 Waiting;
//   priority 1 Normal; results 1 Agreed and 2 Refused of Call, 3 Held of Meeting;
//   role 1 Guest; project 50 of Alpha with state 1 Open (2 Won) and stages 60, 61;
//   process 1 with steps 10 Call (type 1, 60 min), 11 Offer (type 1, starts a
//   month after, lasts two months, responsible Other, project state Won and
//   stage 61 begun), 12 Meet (type 2, starts an hour after, 90 min, Other) and
//   13 Close (type 1, no links); links 10 -Agreed-> 11, 10 -Refused-> 12.
class TaskFixture : public RightsFixture
{
protected:
    void SetUp() override
    {
        RightsFixture::SetUp();
        RegisterSalesModule();
        RegisterTasksModule();
        m_sales = std::make_unique<TdmSales>();
        dmSales = m_sales.get();
        m_task = std::make_unique<TdmTask>();
        dmTask = m_task.get();
        dmTask->SettingsSource = [this] { return settings; };
        settings.ShowStrangeTask = false;
        for (const char* sql : {
                 "delete from cm_TaskState",
                 "delete from cm_SaleState",
                 "insert into cm_TaskType (id, Name) values (1, 'Call'), (2, 'Meeting')",
                 "insert into cm_TaskState (id, Name, Color, isStart, isFinish) values (1, 'New', 0, 1, 0), "
                 "(2, 'Done', 255, 0, 1), (3, 'Waiting', 0, 0, 0)",
                 "insert into cm_TaskPriority (id, Name, OrderNumber) values (1, 'Normal', 1)",
                 "insert into cm_TaskResult (id, Name, TaskType_id) values (1, 'Agreed', 1), (2, 'Refused', 1), "
                 "(3, 'Held', 2)",
                 "insert into cm_TaskRole (id, Name) values (1, 'Guest')",
                 "insert into cm_SaleType (id, Name) values (1, 'Deal')",
                 "insert into cm_SaleState (id, Name, IsStart, IsFinish, Color) values (1, 'Open', 1, 0, 0), "
                 "(2, 'Won', 0, 1, 0)",
                 "insert into cm_SaleStage (id, Name, OrderNumber) values (60, 'Talk', 1), (61, 'Offer', 2)",
                 "insert into cm_Sale (id, Name, SaleType_id, SaleState_id, Responsible_id, Company_id, StartDate, "
                 "CloseByDate, CurrencyRate, Amount, Probability) values "
                 "(50, 'Deal', 1, 1, 15, 100, '2030-01-01 00:00:00', '2030-12-31 00:00:00', 1, 0, 50)",
                 "insert into cm_SaleStageInSale (Sale_id, SaleStage_id, DateBegin, DateEnd) values "
                 "(50, 60, '2030-01-01 00:00:00', '2030-01-31 00:00:00'), (50, 61, '2030-02-01 00:00:00', '2030-02-28 00:00:00')",
                 "insert into cm_Process (id, Name) values (1, 'Selling')",
                 "insert into cm_ProcessItem (id, Process_id, Name, TaskType_id, duration, TaskDelay, "
                 "responsible_id, SaleState_id, SaleStage_id, StopStage_id) values "
                 "(10, 1, 'Call', 1, 60, 0, null, null, null, null), "
                 "(11, 1, 'Offer', 1, 87600, 43800, 16, 2, 61, 60), "
                 "(12, 1, 'Meet', 2, 90, 60, 16, null, null, null), "
                 "(13, 1, 'Close', 1, 0, 0, null, null, null, null)",
                 "insert into cm_ProcessItemLink (id, StartItem_id, FinishItem_id, TaskResult_id) values "
                 "(1, 10, 11, 1), (2, 10, 12, 2)",
             })
            exec(sql);
        SchemaInstaller::moveIdentitiesPastRows(db());
    }
    void TearDown() override
    {
        ReleaseTaskCreationHost();
        dmTask = nullptr;
        dmSales = nullptr;
        m_task.reset();
        m_sales.reset();
        RightsFixture::TearDown();
    }

    // A task row written directly: id, name, state, responsible, start, end,
    // completion (dates as "2030-03-10 09:00:00", empty for none).
    void task(int id, const char* name, int state, int manager, const char* start, const char* end,
              const char* completed = "", int type = 1)
    {
        const QString done = *completed ? QStringLiteral("'%1'").arg(QString::fromLatin1(completed))
                                        : QStringLiteral("null");
        exec(QStringLiteral("insert into cm_Task (id, Name, Type_id, TaskState_ID, Manager_ID, StartDateTime, "
                            "EndDateTime, CompletedDateTime, isTask, isAppointment) values (%1, '%2', %3, %4, %5, "
                            "'%6', '%7', %8, 1, 0)")
                 .arg(id)
                 .arg(QString::fromLatin1(name))
                 .arg(type)
                 .arg(state)
                 .arg(manager)
                 .arg(QString::fromLatin1(start), QString::fromLatin1(end), done));
    }

    // The names of the task list's rows, in list order by name.
    QStringList listed()
    {
        QStringList names;
        ClientDataSet& list = dmTask->cdTask();
        for (list.first(); !list.eof(); list.next())
            names << list.fieldByName(QStringLiteral("Name")).asString();
        names.sort();
        return names;
    }

    // Runs Handler once on the next modal dialog of class T when it shows.
    template <class T>
    void onDialog(std::function<void(T&)> handler)
    {
        auto* timer = new QTimer;
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [timer, handler] {
            auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            timer->stop();
            timer->deleteLater();
            QTimer::singleShot(0, dialog, [dialog, handler] { handler(*dialog); });
        });
        timer->start();
    }

    TSystemSettings settings;
    MessageBoxRecorder boxes;
    std::unique_ptr<TdmSales> m_sales;
    std::unique_ptr<TdmTask> m_task;
};

} // namespace vcrm::test
