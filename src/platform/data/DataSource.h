#pragma once

#include <QObject>
#include <QPointer>

namespace vcrm {

class DataSet;

// Links editors (bindings) and detail datasets to a dataset. While disabled,
// or while the dataset is closed, the linked editors show nothing and the
// details are not refreshed.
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

Q_SIGNALS:
    // The current record, its values or the dataset as a whole changed (also
    // after enabling and after the dataset was replaced).
    void dataSetChanged();
    // One field of the current record changed during an edit; -1 when
    // several did (calculated fields recomputed).
    void fieldChanged(int field);
    void stateChanged();

private:
    void onFieldChanged(int row, int field);

    QPointer<DataSet> m_dataSet; // not owned
    bool m_enabled = true;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace vcrm
