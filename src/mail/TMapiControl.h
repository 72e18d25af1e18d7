#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace vcrm {

// A message handed to the desktop's own mail program, which shows it to the
// user for sending (xdg-email stands in for the Simple MAPI mail dialog).
class TMapiControl
{
public:
    QStringList Recipients;
    QString Subject;
    QString Body;

    // Hands the message over. Recipients come from settings files and the
    // database: anything that is not a plain mail address is refused, so no
    // text can turn into an option of the mail program. Throws Error when a
    // recipient is refused or the mail program cannot be started.
    void Send() const;

    // The arguments given to xdg-email for this message.
    QStringList arguments() const;

    // How the mail program is started; tests put a recorder here.
    using Launcher = std::function<bool(const QString& program, const QStringList& arguments)>;
    static void setLauncher(Launcher launcher); // empty restores the real start
};

std::unique_ptr<TMapiControl> CreateMapiControl();

// A plain mail address ("name@host", an optional "mailto:" dropped), or an
// empty text when it is not one.
QString plainMailAddress(const QString& text);

} // namespace vcrm
