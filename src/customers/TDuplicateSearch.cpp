/*
 * Runs one statement through BackgroundRead while a local event loop keeps the modal progress
 * dialog alive, then copies the result into m_rows as plain values. Run returns true once the rows
 * are copied, false when the user cancelled, and throws the read's error when there is no result;
 * in the last two cases m_rows stays empty.
 */
#include "customers/TDuplicateSearch.h"

#include "platform/data/BackgroundRead.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Params.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"

#include <QEventLoop>
#include <QProgressDialog>

#include <memory>

namespace vcrm {

TDuplicateSearch::TDuplicateSearch(const QString& ConnectionString, const QString& Sql, QObject* parent)
    : QObject(parent)
    , m_connectionString(ConnectionString)
    , m_sql(Sql)
{
}

TDuplicateSearch::~TDuplicateSearch() = default;

bool TDuplicateSearch::Run(QWidget* Parent)
{
    m_rows.clear();

    QProgressDialog progress(Parent);
    progress.setObjectName(QStringLiteral("frmDuplicateProgress"));
    progress.setWindowTitle(TranslateText(QStringLiteral("Search for double entries")));
    progress.setLabelText(TranslateText(QStringLiteral("msgSearchingForDoubles")));
    progress.setCancelButtonText(TranslateText(QStringLiteral("Cancel")));
    progress.setRange(0, 0); // how far a single statement got is not known
    progress.setWindowModality(Qt::ApplicationModal);
    // Without this Qt holds the dialog back for short operations.
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);

    // Declared before the read, so that it is destroyed after it: the finish handler refers to
    // this loop.
    QEventLoop loop;
    bool cancelled = false;
    auto read = std::make_unique<BackgroundRead>(m_connectionString, m_sql, Params(), QStringLiteral("qrDuplicate"));
    read->whenFinished(&loop, [&loop] { loop.quit(); });
    connect(&progress, &QProgressDialog::canceled, &loop, [&] {
        cancelled = true;
        loop.quit();
    });
    progress.show();
    // A quit() before exec() has no effect, so entering the loop after the read had finished could
    // wait for a signal already gone.
    if (!read->isFinished())
        loop.exec();
    progress.hide();

    // Tested before the result, so a cancel wins even over a read that has just finished.
    if (cancelled) {
        read.reset(); // stops the statement on the database
        return false;
    }
    DataSet* rows = read->wait();
    if (!rows)
        throw Error(read->error());
    const int columns = rows->fieldCount();
    for (rows->first(); !rows->eof(); rows->next()) {
        QVariantList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row.append(rows->field(c).value());
        m_rows.append(std::move(row));
    }
    return true;
}

} // namespace vcrm

#include "moc_TDuplicateSearch.cpp"
