#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace vcrm {

class Connection;

// One text of the starter rows in both languages of the program.
struct StarterText
{
    const char* en;
    const char* ru;

    QString in(int language) const;
};

// The statements the starter rows are written with: SQL text of the
// program's own, values always bound. Throw Error.
QVariant StarterScalar(Connection& connection, const QString& sql, const QVariantMap& params = {});
void StarterExec(Connection& connection, const QString& sql, const QVariantMap& params = {});
bool StarterExists(Connection& connection, const QString& sql, const QVariantMap& params = {});

} // namespace vcrm
