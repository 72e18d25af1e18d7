/*
 * Hands the message and the C++ source location to Error and keeps the script routine, position
 * and exception class here.
 */
#include "platform/script/ScriptError.h"

namespace vcrm {

ScriptError::ScriptError(QString message, QString routine, int line, int column, QString className,
                         std::source_location where)
    : Error(std::move(message), where)
    , m_routine(std::move(routine))
    , m_line(line)
    , m_column(column)
    , m_className(std::move(className))
{
}

} // namespace vcrm
