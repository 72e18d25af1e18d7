#pragma once

#include <QObject>

namespace vcrm {

// The E-mail section's cue to refresh its lists: a send and receive run sent
// or stored a message (source 0), or the composer stored one (source 1). The
// cue is queued, so the lists are read after the work that sent it.
class MailRefresh : public QObject
{
    Q_OBJECT
public:
    enum Source { FromRun = 0, FromComposer = 1 };
    static MailRefresh& instance();
    void Post(int source);

Q_SIGNALS:
    void refresh(int source);
};

} // namespace vcrm
