#pragma once

#include <QString>

namespace vcrm {

// Every difference between the SQL the program writes and what one engine
// accepts lives here, so that a server engine can follow with its own dialect.
// The program runs on SQLite; the texts built elsewhere stay engine-neutral.
class SqlDialect
{
public:
    virtual ~SqlDialect() = default;

    // The dialect of the embedded engine.
    static const SqlDialect& sqlite();

    // An identifier (alias, column) quoted for this engine; safe for any name.
    virtual QString quoteName(const QString& name) const;
    // A text value as a literal, quotes doubled. Prefer bound parameters; this
    // is for texts that must stay inside a generated statement.
    virtual QString stringLiteral(const QString& text) const;
    // "select <columns> <rest>" limited to its first row ("top 1" on a server,
    // "limit 1" here); rest starts with the from clause.
    virtual QString selectFirstRow(const QString& columns, const QString& rest) const;
};

} // namespace vcrm
