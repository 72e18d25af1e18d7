#include "customers/TDuplicateSearch.h"

#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/db/StatementInterrupter.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

namespace vcrm {

TDuplicateSearch::TDuplicateSearch(const QString& ConnectionString, const QString& Sql, QObject* parent)
    : QObject(parent)
    , m_connectionString(ConnectionString)
    , m_sql(Sql)
{
}

TDuplicateSearch::~TDuplicateSearch() = default;

void TDuplicateSearch::work()
{
    try {
        Connection connection;
        connection.open(m_connectionString);
        StatementInterrupter interrupter(connection);
        {
            const std::lock_guard lock(m_mutex);
            m_interrupter = &interrupter;
        }
        struct Forget
        {
            TDuplicateSearch* s;
            ~Forget()
            {
                const std::lock_guard lock(s->m_mutex);
                s->m_interrupter = nullptr;
            }
        } forget{this};
        if (m_cancel.load())
            return;
        SqlQuery query(&connection);
        query.setSql(m_sql);
        query.open();
        const int columns = query.fieldCount();
        for (query.first(); !query.eof() && !m_cancel.load(); query.next()) {
            QVariantList row;
            row.reserve(columns);
            for (int c = 0; c < columns; ++c)
                row.append(query.field(c).value());
            m_rows.append(std::move(row));
        }
    } catch (const Error& e) {
        m_error = e.message();
    } catch (const std::exception& e) {
        m_error = QString::fromLocal8Bit(e.what());
    }
}

void TDuplicateSearch::Cancel()
{
    m_cancel.store(true);
    const std::lock_guard lock(m_mutex);
    if (m_interrupter)
        m_interrupter->interrupt();
}

bool TDuplicateSearch::Run(QWidget* Parent)
{
    m_rows.clear();
    m_error.clear();
    m_cancel.store(false);

    QProgressDialog progress(Parent);
    progress.setObjectName(QStringLiteral("frmDuplicateProgress"));
    progress.setWindowTitle(TranslateText(QStringLiteral("Search for double entries")));
    progress.setLabelText(TranslateText(QStringLiteral("msgSearchingForDoubles")));
    progress.setCancelButtonText(TranslateText(QStringLiteral("Cancel")));
    progress.setRange(0, 0); // how far a single statement got is not known
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);

    QEventLoop loop;
    QThread* worker = QThread::create([this] { work(); });
    connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    connect(&progress, &QProgressDialog::canceled, this, [this] { Cancel(); });
    // an interrupt that reached the engine just before the statement began
    // is lost there: repeat it until the worker is done
    QTimer again;
    again.setInterval(100);
    connect(&again, &QTimer::timeout, this, [this] {
        if (m_cancel.load())
            Cancel();
    });
    again.start();
    worker->start();
    progress.show();
    if (!worker->isFinished())
        loop.exec();
    worker->wait();
    delete worker;
    progress.hide();

    if (m_cancel.load()) {
        m_rows.clear();
        return false;
    }
    if (!m_error.isEmpty())
        throw Error(m_error);
    return true;
}

} // namespace vcrm

#include "moc_TDuplicateSearch.cpp"
