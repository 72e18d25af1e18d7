#pragma once

#include <QString>

#include <exception>
#include <source_location>

namespace vcrm {

// The program's error: a translated, user-facing message and where it was raised.
// Command guards show it through the message box; nothing catches it to only log.
class Error : public std::exception
{
public:
    explicit Error(QString message, std::source_location where = std::source_location::current());

    const QString& message() const { return m_message; }
    const std::source_location& where() const { return m_where; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
    std::source_location m_where;
};

// The silent abort: cancels the current operation (a dataset post, a command)
// without showing anything. It is deliberately not an Error, so a guard that
// shows Errors lets it pass quietly.
class Abort : public std::exception
{
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

// Throws Abort; reads like the platform routine the event handlers call.
[[noreturn]] void abortOperation();

} // namespace vcrm
