#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <atomic>
#include <memory>
#include <mutex>

class QWidget;

namespace vcrm {

class StatementInterrupter;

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
    // Stops the running statement; safe at any moment of Run.
    void Cancel();

    const QList<QVariantList>& Rows() const { return m_rows; }

private:
    void work();

    QString m_connectionString;
    QString m_sql;
    QList<QVariantList> m_rows;
    QString m_error;
    std::atomic<bool> m_cancel{false};
    std::mutex m_mutex; // guards m_interrupter
    StatementInterrupter* m_interrupter = nullptr; // the worker's, while it runs
};

} // namespace vcrm
