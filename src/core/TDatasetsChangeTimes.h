#pragma once

#include <QtGlobal>

#include <memory>
#include <vector>

namespace vcrm {

class DataSet;

// One lookup following a source: the target is reopened on its next refresh
// once the source was marked changed after the target's last reopening.
// Times are generations of the registry's counter, not clock ticks: they never
// wrap, and a change right after a refresh is never lost to a tick that did not
// advance.
struct TDatasetChangeTime
{
    DataSet* Source = nullptr; // not owned
    DataSet* Target = nullptr; // not owned
    quint64 ChangeTime = 0;
    quint64 RefreshTime = 0;   // 0 before the first reopening
};

// The registry of lookup datasets and the sources they follow. Registrations
// live for the whole run; datasets must outlive them.
class TDatasetsChangeTimes
{
public:
    TDatasetsChangeTimes() = default;
    TDatasetsChangeTimes(const TDatasetsChangeTimes&) = delete;
    TDatasetsChangeTimes& operator=(const TDatasetsChangeTimes&) = delete;

    int Count() const { return int(m_items.size()); }
    TDatasetChangeTime* GetItem(int Index) const { return m_items.at(size_t(Index)).get(); }
    TDatasetChangeTime* FindBySource(const DataSet* Source) const; // the first, or null
    TDatasetChangeTime* FindByTarget(const DataSet* Target) const; // the first, or null
    TDatasetChangeTime* Add();

    // Target follows Source; its first refresh always reopens it.
    TDatasetChangeTime* RegisterLookup(DataSet* Source, DataSet* Target);
    void SetChangeTime(const DataSet* Source, quint64 Time);
    // Marks every registration of Source as changed now.
    void DatasetChanged(const DataSet* Source);
    // Reopens Target when its source changed since it was last reopened, or
    // always when it is not registered. An error while reopening leaves it
    // marked as not refreshed, so the next refresh tries again.
    void RefreshIfChanged(DataSet* Target);
    void RefreshAll(std::initializer_list<DataSet*> Targets);

    // The current generation (each call to Now advances it).
    quint64 Now() { return ++m_generation; }

private:
    std::vector<std::unique_ptr<TDatasetChangeTime>> m_items;
    quint64 m_generation = 0;
};

// The program's registry, created by the program body before the data
// modules register their lookups, and freed at the end of the run.
extern TDatasetsChangeTimes* DatasetsChangeTimes;

} // namespace vcrm
