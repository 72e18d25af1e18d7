/*
 * Converts text between Qt strings and UTF-8 CORBA strings, and puts a CORBA exception into one
 * line of text.
 */
#include "callcentre/CorbaText.h"

#include <omniORB4/CORBA.h>

namespace vcrm {

char* toCorbaString(const QString& text)
{
    // string_dup copies the bytes before the temporary UTF-8 buffer dies at the end of this
    // statement.
    return CORBA::string_dup(text.toUtf8().constData());
}

QString fromCorbaString(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

QString describeCorbaException(const CORBA::Exception& error)
{
    const QString name = QString::fromLatin1(error._name());
    // The downcast gives null for a user exception, which carries no minor code or completion
    // status.
    if (const auto* system = CORBA::SystemException::_downcast(&error)) {
        const char* completion = "COMPLETED_MAYBE";
        if (system->completed() == CORBA::COMPLETED_YES)
            completion = "COMPLETED_YES";
        else if (system->completed() == CORBA::COMPLETED_NO)
            completion = "COMPLETED_NO";
        return QStringLiteral("%1 (minor 0x%2, %3)")
            .arg(name, QString::number(system->minor(), 16), QLatin1String(completion));
    }
    return name;
}

} // namespace vcrm
