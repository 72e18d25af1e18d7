#pragma once

#include <QObject>
#include <QPointer>

#include <vector>

namespace vcrm {

class DataSet;

// Links editors (bindings) and detail datasets to a dataset. While disabled,
// or while the dataset is closed, the linked editors show nothing and the
// details are not refreshed.
//
// Before its dataset leaves the current record (scroll, post, cancel,
// delete, refresh, close) the dataset calls checkDetailsBrowseMode(): every
// detail in Edit or Insert posts first, and a refused post stops the move.
class DataSource : public QObject
{
    Q_OBJECT
public:
    explicit DataSource(QObject* parent = nullptr);
    explicit DataSource(DataSet* dataSet, QObject* parent = nullptr);

    DataSet* dataSet() const { return m_dataSet; }
    void setDataSet(DataSet* dataSet);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    // Enabled, with an open dataset: the linked editors show its record.
    bool isLinked() const;

    // Posts (or cancels, when unchanged) a pending edit of every detail that
    // takes its master values from this source; throws what a refused post
    // throws. Called by the dataset before its current record goes away.
    void checkDetailsBrowseMode();

Q_SIGNALS:
    // The current record, its values or the dataset as a whole changed (also
    // after enabling and after the dataset was replaced).
    void dataSetChanged();
    // One field of the current record changed during an edit; -1 when
    // several did (calculated fields recomputed).
    void fieldChanged(int field);
    void stateChanged();

private:
    friend class DataSet; // registers its details with their master source

    void onFieldChanged(int row, int field);
    void checkDetails();
    void addDetail(DataSet* detail);
    void removeDetail(DataSet* detail);

    QPointer<DataSet> m_dataSet; // not owned
    bool m_enabled = true;
    QList<QMetaObject::Connection> m_connections;
    std::vector<QPointer<DataSet>> m_details; // not owned
};

} // namespace vcrm
