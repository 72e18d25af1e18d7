#pragma once

#include <QObject>
#include <QString>

namespace vcrm {

class Connection;

// The program's database connection as scripts see it (the named object
// "Connection"). Execute runs the script's statement as written: scripts are
// stored by administrators only.
class TScriptConnection : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool Connected READ Connected)
public:
    // Not owned: the connection lives as long as its data module, which
    // parents this object.
    explicit TScriptConnection(Connection& connection, QObject* parent = nullptr);

    bool Connected() const;
    // Runs one statement; the number of rows it changed. A database error
    // reaches the script as an exception.
    Q_INVOKABLE int Execute(const QString& SQL);

private:
    Connection& m_connection;
};

} // namespace vcrm
