#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace vcrm {

// A message handed to the desktop's own mail program, which shows it to the
// user for sending. xdg-email stands in for the Simple MAPI mail dialog, and
// it cannot do everything that dialog did: it cannot set the sender (FromName
// and FromAdress are kept but not passed on; the mail program sends from its
// own account), it always shows its compose window (ShowDialog changes
// nothing), and it does not say whether the user sent or cancelled the
// message, so OnUserAbort never fires and OnSuccess means "the mail program
// was started".
class TMapiControl
{
public:
    // Simple MAPI's result codes, for OnMapiError.
    static constexpr int MapiFailure = 2;
    static constexpr int MapiAttachmentNotFound = 11;
    static constexpr int MapiUnknownRecipient = 14;

    QString Subject;
    QString Body;
    QString FromName;
    QString FromAdress;
    QStringList Recipients;
    QStringList CopyTo;
    QStringList BlindCopyTo;
    QStringList AttachedFiles;   // full paths
    QStringList DisplayFileName; // the file names of AttachedFiles, rebuilt by each send
    bool ShowDialog = false;

    std::function<void()> OnSuccess;
    std::function<void()> OnUserAbort;
    std::function<void(int ErrCode, const QString& Reason)> OnMapiError;

    // Hands the message over. Recipients come from settings files and the
    // database: anything that is not a plain mail address is refused, so no
    // text can turn into an option of the mail program; every attachment
    // must be an existing regular file. A refused message or a mail program
    // that cannot be started goes to OnMapiError with the reason; without
    // that handler it throws Error.
    void Send();

    // The arguments given to xdg-email for this message (no shell is used).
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
