#pragma once

#include "core/services/TMacroValues.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vcrm {

// What one e-mail to be created is made of: the same set for a message with
// its own bodies and for one made from a mail template.
struct EmailSendOptions
{
    QString Recipients; // addresses separated by ";"
    QString Subject;
    QString HtmlBody;   // the body with the program's own mail client
    QString TextBody;   // the body handed to the desktop's mail program
    qint64 TemplateId = 0; // the template of a message made from one
    // Macro values; without any, the defaults of the sending account fill
    // the usual macros.
    std::optional<TMacroValues> MacroValues;
    QStringList Attachments; // full paths of files to attach
    bool ShowEditor = false; // open the message in the composer
    bool Modal = false;      // the composer waits
};

} // namespace vcrm
