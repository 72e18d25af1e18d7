#include "mail/MailRefresh.h"

#include <QCoreApplication>

namespace vcrm {

MailRefresh& MailRefresh::instance()
{
    static MailRefresh* refresh = [] {
        auto* r = new MailRefresh;
        // lives as long as the application; gone with it
        r->setParent(QCoreApplication::instance());
        return r;
    }();
    return *refresh;
}

void MailRefresh::Post(int source)
{
    QMetaObject::invokeMethod(this, [this, source] { Q_EMIT refresh(source); }, Qt::QueuedConnection);
}

} // namespace vcrm

#include "moc_MailRefresh.cpp"
