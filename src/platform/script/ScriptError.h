#pragma once

#include "platform/util/Error.h"

namespace vcrm {

// Where a script text stops compiling: the first error, 1-based line and column.
struct ScriptSyntaxError
{
    int line = 0;
    int column = 0;
    QString message;
};

// A script that failed: a syntax error (routine empty) or a run-time error,
// an exception the script raised or did not handle, with the innermost script
// routine it happened in and the position of the statement. message() is the
// error's own text, without the position.
class ScriptError : public Error
{
public:
    ScriptError(QString message, QString routine, int line, int column,
                QString className = QStringLiteral("Exception"),
                std::source_location where = std::source_location::current());

    const QString& routine() const { return m_routine; }
    int line() const { return m_line; }
    int column() const { return m_column; }
    // The script-side exception class ("Exception", "EConvertError", "EDivByZero", ...).
    const QString& className() const { return m_className; }
    // The error of a program command the script called and did not handle:
    // its message is the command's own, to be shown as the command shows it.
    bool fromCommand() const { return m_fromCommand; }
    ScriptError& setFromCommand(bool value)
    {
        m_fromCommand = value;
        return *this;
    }

private:
    QString m_routine;
    int m_line;
    int m_column;
    QString m_className;
    bool m_fromCommand = false;
};

} // namespace vcrm
