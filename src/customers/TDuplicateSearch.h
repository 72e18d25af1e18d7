#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

class QWidget;

namespace vcrm {

// One long read that the user may stop: the statement runs in a thread of
// its own on a connection of its own (opened with the program's connection
// string), while the caller's thread waits showing a progress window whose
// Cancel stops the running statement on the database (not merely stops
// waiting for it). The rows come back as values, in the statement's column
// order, to be put into a dataset on the caller's thread.
class TDuplicateSearch : public QObject
{
    Q_OBJECT
public:
    TDuplicateSearch(const QString& ConnectionString, const QString& Sql, QObject* parent = nullptr);
    ~TDuplicateSearch() override;

    // Runs the statement, showing the progress window over Parent; false
    // when the user cancelled it. Throws Error when the statement failed.
    bool Run(QWidget* Parent);

    const QList<QVariantList>& Rows() const { return m_rows; }

private:
    QString m_connectionString;
    QString m_sql;
    QList<QVariantList> m_rows;
};

} // namespace vcrm
