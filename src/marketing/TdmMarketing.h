#pragma once

#include "core/DataChain.h"
#include "customers/TSectionListRule.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

namespace vcrm {

class ClientDataSet;
class Connection;
class DataSource;
class TfrmDateInput;

// One stage of a campaign type laid out on the calendar.
struct TEventStageSpan
{
    qint64 StageId = 0;
    QDate Begin;
    QDate End;
    bool operator==(const TEventStageSpan&) const = default;
};

// A stage of a campaign type as the layout reads it.
struct TEventStageDuration
{
    qint64 StageId = 0;
    int AverageDuration = 0; // working days; 0 or less: one day
};

// The campaigns' data module: the campaign list with its return on
// investment, the campaign groups with their member counts, the four
// campaign dictionaries (states, types, stages, roles), the lists of one
// campaign (its groups, stages, team, products and target audience) and the
// routines other sections call: the audience count into the planned
// coverage, the responses into the actual response figures, and a campaign
// type's stages laid out as dated rows. Every list is a chain whose writes go
// through the record writer.
class TdmMarketing : public QObject
{
    Q_OBJECT
public:
    explicit TdmMarketing(QObject* parent = nullptr);
    ~TdmMarketing() override;

    // The chain of a list by its name without prefix ("MarketingEvent").
    const DataChain& Chain(const QString& name) const;

    ClientDataSet& cdMarketingEvent() const { return cd("MarketingEvent"); }
    DataSource& dsMarketingEvent() const { return ds("MarketingEvent"); }
    ClientDataSet& cdMarketingEventGroup() const { return cd("MarketingEventGroup"); }
    ClientDataSet& cdEventState() const { return cd("EventState"); }
    DataSource& dsEventState() const { return ds("EventState"); }
    ClientDataSet& cdEventType() const { return cd("EventType"); }
    DataSource& dsEventType() const { return ds("EventType"); }
    ClientDataSet& cdEventRole() const { return cd("EventRole"); }
    DataSource& dsEventRole() const { return ds("EventRole"); }
    ClientDataSet& cdEventStage() const { return cd("EventStage"); }
    DataSource& dsEventStage() const { return ds("EventStage"); }
    ClientDataSet& cdEventInGroup() const { return cd("EventInGroup"); }
    ClientDataSet& cdEventStageInEvent() const { return cd("EventStageInEvent"); }
    ClientDataSet& cdEventTeam() const { return cd("EventTeam"); }
    ClientDataSet& cdProductInEvent() const { return cd("ProductInEvent"); }
    ClientDataSet& cdEventMember() const { return cd("EventMember"); }
    ClientDataSet& cdEventLookup() const { return cd("EventLookup"); }
    // The products a campaign may name, by name.
    ClientDataSet& cdProductLookup() const { return cd("ProductLookup"); }
    // Reopens the product list (it follows the product catalogue).
    void RefreshProductLookup();

    // The campaign list's SELECT without a condition; the Marketing section
    // appends its conditions.
    static QString BaseEventSQL();
    // The same statement in the pieces the section's list is composed of.
    static TSectionListFrom EventListFrom();

    // Opens one list of a campaign (closes it for an id below 1).
    void OpenEventGroups(qint64 EventId);
    void OpenEventStages(qint64 EventId);
    void OpenEventTeam(qint64 EventId);
    void OpenEventProducts(qint64 EventId);
    void OpenEventMembers(qint64 EventId);

    // The number of the campaign's audience rows, stored as its planned
    // coverage when the campaign follows its audience (CalcCoverage = 1).
    // The campaign list is left alone.
    static int UpdateCoverage(Connection& Db, qint64 EventId);
    int UpdateCoverage(qint64 EventId);
    // The campaign's responses and their percentage of the planned coverage
    // (0 when the coverage is 0 or the campaign is missing), stored when the
    // campaign follows its responses (CalcResp = 1). The count is stored
    // whatever the coverage; only the percentage needs one. Bound values,
    // so the locale's decimal separator never reaches the statement.
    static void UpdateResponse(Connection& Db, qint64 EventId, int& Count, double& Percent);
    void UpdateResponse(qint64 EventId, int& Count, double& Percent);

    // The weekend days met while counting Count working days from Start.
    static int CountWeekendDays(int Count, const QDate& Start);
    // The stages laid out from Start, each over its working days.
    static QList<TEventStageSpan> LayOutStages(const QList<TEventStageDuration>& Stages, const QDate& Start);
    // The stages of the type, in their order, written for the campaign from
    // Start in one transaction; returns the number of rows written.
    static int WriteEventStages(Connection& Db, qint64 EventId, qint64 EventTypeId, const QDate& Start);
    static bool EventHasStages(Connection& Db, qint64 EventId);
    // The user's command: a warning without a type; asks before a second set
    // of stages; the date dialog (preset to StartDate or today); then the
    // stages of the campaign's type as stored once the date is chosen
    // written, asking first when another user filled stages in meanwhile.
    // True when rows were written.
    bool FillEventStages(qint64 EventId, qint64 EventTypeId, const QDate& StartDate);

    // Reopens the campaign lookup when the campaign list changed.
    void RefreshLookups();
    // The system's required campaign fields ("#NAME#CODE#"), now and after
    // every later opening of the campaign list.
    void ApplyObligatoryFields(const QString& List);
    // Marks the campaign list changed (for its lookup).
    void MarkEventChanged();

private:
    ClientDataSet& cd(const char* name) const;
    DataSource& ds(const char* name) const;
    DataChain& add(const QString& name, const QString& sql);
    void buildEvents();
    void buildGroups();
    void buildDictionaries();
    void buildEventLists();
    void openFor(const char* name, qint64 EventId);

    QHash<QString, DataChain> m_chains;
    QPointer<TfrmDateInput> m_dateInput; // made on first use
};

extern TdmMarketing* dmMarketing;

} // namespace vcrm
