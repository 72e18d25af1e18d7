/*
 * Walks the member list once: for each member it reports progress, lets waiting events run, tests
 * the cancel flag, then picks an address and sends. Cancel reaches the flag through those events,
 * so messages handed over before it stay sent.
 */
#include "marketing/TMassEmail.h"

#include "core/services/EmailSendOptions.h"
#include "core/services/IEmailService.h"

#include <QCoreApplication>

namespace vcrm {

TMassEmail::TMassEmail(QObject* parent)
    : QObject(parent)
{
}

QString TMassEmail::AddressOf(const Member& M)
{
    if (!M.Email1.trimmed().isEmpty())
        return M.Email1.trimmed();
    return M.Email2.trimmed();
}

TMassEmail::Result TMassEmail::Send(const QList<Member>& Members)
{
    Result result;
    // A Cancel from before this call is forgotten.
    m_cancelled = false;
    IEmailService* mail = EmailService();
    for (int i = 0; i < Members.size(); ++i) {
        if (Progress)
            Progress(i + 1, int(Members.size()));
        QCoreApplication::processEvents();
        if (m_cancelled) {
            result.Cancelled = true;
            break;
        }
        const Member& m = Members.at(i);
        const QString address = AddressOf(m);
        if (address.isEmpty()) {
            result.WithoutAddress << m.Name;
            continue;
        }
        // Without a mail service the loop ends at the first member who has an address, and
        // Cancelled stays false.
        if (!mail)
            break;
        // the mail module writes the values HTML-escaped into an HTML body
        TMacroValues values;
        values.set(QStringLiteral("#TONAME#"), m.IsContact ? m.Dear : m.Name);
        values.set(QStringLiteral("#TOADDR#"), address);
        EmailSendOptions options;
        options.Recipients = address;
        options.TemplateId = TemplateId;
        options.MacroValues = values;
        options.ShowEditor = ShowEditor;
        options.Modal = true;
        const qint64 id = TemplateId > 0 ? mail->SendEmailByTemplate(options) : mail->SendEmail(options);
        // With the composer open, a message counts even if no id came back.
        if (id > 0 || ShowEditor)
            ++result.Sent;
    }
    return result;
}

} // namespace vcrm

#include "moc_TMassEmail.cpp"
