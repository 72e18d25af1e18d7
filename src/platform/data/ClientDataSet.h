#pragma once

#include "platform/data/MemTable.h"
#include "platform/data/PartialLoader.h"

#include <QPointer>

#include <memory>

namespace vcrm::pg {
class EarlyStatement;
}

namespace vcrm {

class BackgroundRead;
class Param;
class Params;
class SqlQuery;

// An editable in-memory copy of a provider query's rows. Post and Delete
// change only the memory rows; a BeforePost or BeforeDelete handler writes to
// the database (the record writer) and vetoes with Abort when it cannot.
// Without a provider it is a memory table created from field definitions.
// Over a provider set to partial loading it reads the rows a page at a time
// as the provider would (a grid's simple mode); rows it posts stay its own.
class ClientDataSet : public MemTable
{
    Q_OBJECT
public:
    explicit ClientDataSet(QObject* parent = nullptr);
    ~ClientDataSet() override;

    SqlQuery* provider() const { return m_provider; }
    void setProvider(SqlQuery* query); // not owned

    // Over a partially loading provider: pages read since the open (the
    // first included) and pages now in memory.
    int pageReads() const { return m_loader.pageReads(); }
    int cachedPageCount() const { return m_loader.cachedPageCount(); }
    bool rowCountPending() const override { return m_loader.countPending(); }

    // Opens with the provider's fields and no rows, without running its
    // statement (SqlQuery::resultColumns): for a row about to be appended.
    // The open's hooks run as for open(); a refresh reads the rows. Throws
    // Error without a provider.
    void openWithoutRows();

    // The provider query's parameters; throws Error without a provider.
    Params& params();
    Param& paramByName(const QString& name);

    // Starts reading the provider's rows (its statement and parameter values
    // as they are now) in the background, on a connection of its own to
    // `connectionString` (a BackgroundRead). The dataset stays closed; its
    // next open waits for those rows instead of running the provider, or runs
    // the provider when the read failed.
    void readInBackground(const QString& connectionString);
    bool backgroundReadPending() const { return m_background != nullptr; }

    // Opens as open() does, running `work` (if any) first (the window that shows the
    // rows being built). On a server the statement the open begins with (the
    // first page of a paged list) goes to the server before `work`, with the
    // provider's values as they are then, so that the server plans and runs
    // it meanwhile; the open takes its answer, or runs its statements as
    // usual when `work` changed the text or a value. When `work` throws, the
    // answer is awaited and thrown away and the data set stays closed.
    void openWhile(const std::function<void()>& work);
    // On a server, sends now the statement the next open begins with, with
    // the provider's values as they are now, for a caller that opens the data
    // set later, once work of its own is done (a section's window built
    // before its lists open): the open takes the answer while the handle is
    // kept; dropping it throws the answer away. Null where nothing was sent
    // (an engine without a server, an open data set, a read in background).
    std::unique_ptr<pg::EarlyStatement> sendOpenAhead() const;

protected:
    void doOpen() override;
    void masterChanged(const DataSet& master) override;
    void doClose() override;
    bool rereadsRows() const override { return m_provider != nullptr; }
    QVariant* loadRow(int storeIndex) override;
    std::optional<int> keyedStoreRow(int field, const QVariant& value) override;
    std::optional<std::vector<int>> storeRowsPassing(const std::function<bool(const QVariant*)>& passes) override;
    void storeRowsMoving() override { m_loader.dropPages(); }
    void finishRowCount() override { m_loader.finishCount(); }

private:
    // Fills the rows with those `source` read for this dataset's statement:
    // copied, or with `take` (rows no one else keeps) taken over without
    // copying a value where they lie field by field as ours will.
    void fillRowsFrom(DataSet& source, bool take);
    void sendOpenEarly();

    QPointer<SqlQuery> m_provider; // not owned
    std::unique_ptr<BackgroundRead> m_background;
    std::unique_ptr<pg::EarlyStatement> m_early; // openWhile's, until its open
    PartialLoader m_loader;
    bool m_withoutRows = false; // openWithoutRows is opening
};

} // namespace vcrm
