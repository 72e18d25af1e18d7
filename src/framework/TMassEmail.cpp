/*
 * Sends one message per listed person and reports how it went. RunMassEmail asks, shows progress
 * and locks the list, then calls Send, whose loop reports the position, lets events through,
 * checks for a cancel and hands the message to the mail service. The Progress callback and the
 * Cancel slot are the two links between that loop and the progress window.
 */
#include "framework/TMassEmail.h"

#include "controls/ControlTypes.h"
#include "core/MessageDlg.h"
#include "core/services/EmailSendOptions.h"
#include "core/services/IEmailService.h"
#include "core/services/IMainWindow.h"
#include "platform/data/DataSet.h"
#include "platform/i18n/TranslateText.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <QScopeGuard>

#include <memory>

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
    // A Cancel from an earlier run must not stop this one at its first member.
    m_cancelled = false;
    IEmailService* mail = EmailService();
    for (int i = 0; i < Members.size(); ++i) {
        if (Progress)
            Progress(i + 1, int(Members.size()));
        // A click on Cancel is delivered here and sets m_cancelled, so the check below sees it
        // before this member's message is built.
        QCoreApplication::processEvents();
        if (m_cancelled) {
            result.Cancelled = true;
            break;
        }
        const Member& m = Members.at(i);
        const QString address = AddressOf(m);
        // Without the composer nobody could fill in a recipient, so OpenWithoutAddress has no
        // effect then.
        if (address.isEmpty() && !(ShowEditor && OpenWithoutAddress)) {
            result.WithoutAddress << m.Name;
            continue;
        }
        if (!mail)
            break;
        // the mail module writes the values HTML-escaped into an HTML body
        TMacroValues values;
        values.set(QStringLiteral("#TONAME#"), m.IsContact ? m.Dear : m.Name);
        values.set(QStringLiteral("#TOADDR#"), address);
        if (m.Sex)
            values.set(QStringLiteral("#SEX="), *m.Sex);
        EmailSendOptions options;
        options.Recipients = address;
        options.TemplateId = TemplateId;
        options.MacroValues = values;
        options.ShowEditor = ShowEditor;
        options.Modal = true;
        const qint64 id = TemplateId > 0 ? mail->SendEmailByTemplate(options) : mail->SendEmail(options);
        // Without the composer a message counts when the service returns a positive id; with it,
        // each message handed over counts.
        if (id > 0 || ShowEditor)
            ++result.Sent;
    }
    return result;
}

TMassEmail::Result RunMassEmail(QWidget* Parent, TMassEmail& Run, const QList<TMassEmail::Member>& Members,
                                DataSet* List, const QString& NoAddressKey)
{
    // Ten members start without a question, eleven ask first.
    if (Members.size() > 10 && Run.ShowEditor
        && ShowMessageDlg(TranslateText(QStringLiteral("msgMoreThan10SenderSureToProcess")), mtConfirmation,
                          MsgButtons::YesNo, 0, mbNo)
               != ModalResult::mrYes) {
        TMassEmail::Result declined;
        declined.Cancelled = true;
        return declined;
    }
    IMainWindow* main = MainWindow();
    std::unique_ptr<QProgressDialog> progress;
    if (Members.size() > 1) {
        if (main)
            main->SetStatusText(TranslateText(QStringLiteral("msgBuildingMessages")));
        progress = std::make_unique<QProgressDialog>(TranslateText(QStringLiteral("msgBuildingMessages")),
                                                     TranslateText(QStringLiteral("Cancel")), 0, int(Members.size()),
                                                     Parent ? Parent->window() : nullptr);
        progress->setObjectName(QStringLiteral("dlgMailProgress"));
        progress->setMinimumDuration(0);
        QObject::connect(progress.get(), &QProgressDialog::canceled, &Run, &TMassEmail::Cancel);
    }
    Run.Progress = [&](int position, int count) {
        if (main)
            main->SetStatusProgress(count, position);
        // The value counts finished members: with five of them it runs from 0 to 4. Staying below
        // the maximum matters because QProgressDialog by default resets and hides itself on
        // reaching it.
        if (progress)
            progress->setValue(position - 1);
    };
    if (List)
        List->disableControls();
    // Runs on return and on an exception alike. The callback refers to locals of this function, so
    // it must not stay in Run after they are gone.
    const auto restore = qScopeGuard([&] {
        Run.Progress = nullptr;
        if (List)
            List->enableControls();
        if (main) {
            main->SetStatusText(QString());
            main->SetStatusProgress(0, 0);
        }
    });
    const TMassEmail::Result result = Run.Send(Members);
    // The window goes before the warning box opens, while the guard keeps the list's controls off
    // until this function returns.
    progress.reset();
    // the members without an address, once, at the end
    if (!result.WithoutAddress.isEmpty()) {
        const QString names = result.WithoutAddress.join(QStringLiteral(", "));
        ShowMessageDlg(TranslateText(NoAddressKey, names), mtWarning, MsgButtons::OK, 0);
    }
    return result;
}

} // namespace vcrm

#include "moc_TMassEmail.cpp"
