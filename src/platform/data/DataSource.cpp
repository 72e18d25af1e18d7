/*
 * Relays a dataset's signals to linked editors while enabled, and settles the edits of detail
 * datasets before their master record changes. Switching the dataset or enabling the source first
 * runs checkDetails, then changes state, then emits dataSetChanged, so listeners see the finished
 * state.
 */
#include "platform/data/DataSource.h"

#include "platform/data/DataSet.h"

namespace vcrm {

DataSource::DataSource(QObject* parent)
    : QObject(parent)
{
}

DataSource::DataSource(DataSet* dataSet, QObject* parent)
    : QObject(parent)
{
    setDataSet(dataSet);
}

void DataSource::setDataSet(DataSet* dataSet)
{
    if (dataSet == m_dataSet)
        return;
    // First because it can throw: a refused post then leaves the old dataset linked.
    checkDetails(); // the details re-open for the new dataset's record
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    if (m_dataSet)
        m_dataSet->unlinkSource(this);
    m_dataSet = dataSet;
    if (dataSet) {
        dataSet->linkSource(this);
        m_connections << connect(dataSet, &DataSet::recordChanged, this, [this] {
            if (m_enabled)
                Q_EMIT dataSetChanged();
        });
        m_connections << connect(dataSet, &DataSet::fieldChanged, this, &DataSource::onFieldChanged);
        // A whole-row change names no single field, so it is passed on as -1.
        m_connections << connect(dataSet, &DataSet::rowChanged, this, [this](int row) { onFieldChanged(row, -1); });
        m_connections << connect(dataSet, &DataSet::stateChanged, this, [this] {
            if (m_enabled)
                Q_EMIT stateChanged();
        });
        // QPointer is already null when destroyed is emitted, so listeners find no dataset and
        // there is nothing to unlink.
        m_connections << connect(dataSet, &QObject::destroyed, this, [this] {
            m_connections.clear();
            Q_EMIT dataSetChanged();
        });
    }
    Q_EMIT dataSetChanged();
}

void DataSource::onFieldChanged(int row, int field)
{
    if (m_enabled && m_dataSet && row == m_dataSet->currentIndex())
        Q_EMIT fieldChanged(field);
}

void DataSource::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    // Calls checkDetails directly, because checkDetailsBrowseMode would do nothing while m_enabled
    // is still false.
    if (enabled)
        checkDetails(); // enabling re-opens the details for the current record
    m_enabled = enabled;
    Q_EMIT dataSetChanged();
}

bool DataSource::isLinked() const
{
    return m_enabled && m_dataSet && m_dataSet->isActive();
}

void DataSource::checkDetailsBrowseMode()
{
    // a disabled source does not re-open its details, so their edits stay
    if (m_enabled)
        checkDetails();
}

void DataSource::checkDetails()
{
    const std::vector<QPointer<DataSet>> details = m_details; // a post may re-link
    for (const QPointer<DataSet>& detail : details) {
        // Looked up afresh for each detail, since an earlier post may have destroyed this one or
        // given it another master.
        if (detail && detail->masterSource() == this)
            detail->checkBrowseMode();
    }
}

void DataSource::addDetail(DataSet* detail)
{
    // Entries of destroyed details become null and are cleared out here, so the list does not grow
    // with them.
    std::erase_if(m_details, [](const QPointer<DataSet>& d) { return d.isNull(); });
    m_details.emplace_back(detail);
}

void DataSource::removeDetail(DataSet* detail)
{
    std::erase_if(m_details, [detail](const QPointer<DataSet>& d) { return d.isNull() || d == detail; });
}

} // namespace vcrm

#include "moc_DataSource.cpp"
