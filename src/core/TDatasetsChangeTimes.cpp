/*
 * Reopens lookup datasets only when the source they follow has changed. Registrations and change
 * marks stamp an entry's ChangeTime from one shared counter, and a refresh compares that stamp
 * with RefreshTime. An unregistered target has no stamps, so it is reopened each time.
 */
#include "core/TDatasetsChangeTimes.h"

#include "core/SectionsRoutines.h"

namespace vcrm {

TDatasetsChangeTimes* DatasetsChangeTimes = nullptr;

TDatasetChangeTime* TDatasetsChangeTimes::FindBySource(const DataSet* Source) const
{
    for (const auto& item : m_items) {
        if (item->Source == Source)
            return item.get();
    }
    return nullptr;
}

TDatasetChangeTime* TDatasetsChangeTimes::FindByTarget(const DataSet* Target) const
{
    for (const auto& item : m_items) {
        if (item->Target == Target)
            return item.get();
    }
    return nullptr;
}

TDatasetChangeTime* TDatasetsChangeTimes::Add()
{
    // Each entry is allocated separately, so pointers handed out earlier stay valid when the
    // vector grows.
    m_items.push_back(std::make_unique<TDatasetChangeTime>());
    return m_items.back().get();
}

TDatasetChangeTime* TDatasetsChangeTimes::RegisterLookup(DataSet* Source, DataSet* Target)
{
    TDatasetChangeTime* item = Add();
    item->Source = Source;
    item->Target = Target;
    item->ChangeTime = Now();
    item->RefreshTime = 0;
    return item;
}

void TDatasetsChangeTimes::SetChangeTime(const DataSet* Source, quint64 Time)
{
    // There is no early exit, because several lookups may follow one source.
    for (const auto& item : m_items) {
        if (item->Source == Source)
            item->ChangeTime = Time;
    }
}

void TDatasetsChangeTimes::DatasetChanged(const DataSet* Source)
{
    SetChangeTime(Source, Now());
}

void TDatasetsChangeTimes::RefreshIfChanged(DataSet* Target)
{
    if (!Target)
        return;
    TDatasetChangeTime* item = FindByTarget(Target);
    if (!item) {
        ReopenDataSet(*Target);
        return;
    }
    // Registered at 1 and refreshed at 2, a target is skipped until a change stamps 3.
    if (item->ChangeTime > item->RefreshTime) {
        // The generation is taken before reopening: a change marked while the
        // target reopens is newer and so still refreshes it next time.
        const quint64 refreshed = Now();
        ReopenDataSet(*Target);
        item->RefreshTime = refreshed;
    }
}

void TDatasetsChangeTimes::RefreshAll(std::initializer_list<DataSet*> Targets)
{
    // Targets go in list order; an exception from one leaves the later ones unrefreshed.
    for (DataSet* target : Targets)
        RefreshIfChanged(target);
}

} // namespace vcrm
