/*
 * Keeps one pointer per service interface, through which sections reach what other subsystems
 * install. An install call or SetMainWindow fills the slot of its type and the matching getter
 * reads it, null until then. A list of retries waits here for the next successful refresh, and the
 * phone helpers hand a row's changed phones to SavePhones.
 */
#include "core/services/IEmailService.h"
#include "core/services/IMailSender.h"
#include "core/services/IMainWindow.h"
#include "core/services/INotesService.h"
#include "core/services/IPhoneList.h"
#include "core/services/IProductPicker.h"
#include "core/services/IReportRunner.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>

#include <utility>

namespace vcrm {

namespace {

// One slot per service; a pointer, never owned: the owner installs and removes it.
template <class Interface>
Interface*& slot()
{
    // Each Interface type gets its own static; returning a reference to it lets the getters read
    // and the installers write through the same function.
    static Interface* installed = nullptr;
    return installed;
}

} // namespace

QAction* IMainWindow::FindCommand(const QString&) const { return nullptr; }
QString IMainWindow::StatusText() const { return QString(); }
QString IMainWindow::CurrentSectionButton() const { return QString(); }
QWidget* IMainWindow::CreateSection(const QString&) { return nullptr; }
bool IMainWindow::ShowOptions(int) { return false; }
TWebPageControl* IMainWindow::ExtraPageControl() const { return nullptr; }
bool IMainWindow::ShowFrame(QWidget*, int) { return false; }
QAction* IMainWindow::AddSectionButton(const QString&, const QString&, const QIcon&) { return nullptr; }

IMainWindow* MainWindow() { return slot<IMainWindow>(); }

namespace {

// The QPointer turns null when its owner is destroyed, so RefreshSucceeded passes over that retry.
QList<QPair<QPointer<QObject>, std::function<void()>>>& refreshRetries()
{
    static QList<QPair<QPointer<QObject>, std::function<void()>>> retries;
    return retries;
}

} // namespace

void RetryAfterRefresh(QObject* owner, std::function<void()> retry)
{
    auto& retries = refreshRetries();
    // A second request by the same owner replaces its first, so the owner is not retried twice
    // after one refresh.
    for (auto& r : retries)
        if (r.first == owner) {
            r.second = std::move(retry);
            return;
        }
    retries.append({QPointer<QObject>(owner), std::move(retry)});
}

void RefreshSucceeded()
{
    // each runs once; a retry that fails again asks to be kept again
    const auto retries = std::exchange(refreshRetries(), {});
    // The shared list was emptied before this loop, so a retry can register itself again without
    // changing the list being walked.
    for (const auto& r : retries)
        if (r.first)
            r.second();
}

void EndStatusText(const QString& text)
{
    IMainWindow* window = MainWindow();
    // A text set later by someone else differs from this one and stays on show.
    if (window && !text.isEmpty() && window->StatusText() == text)
        window->SetStatusText(QString());
}
void SetMainWindow(IMainWindow* window) { slot<IMainWindow>() = window; }

IReportRunner* ReportRunner() { return slot<IReportRunner>(); }
void InstallReportRunner(IReportRunner* runner) { slot<IReportRunner>() = runner; }

IMailSender* MailSender() { return slot<IMailSender>(); }
void InstallMailSender(IMailSender* sender) { slot<IMailSender>() = sender; }

IEmailService* EmailService() { return slot<IEmailService>(); }
void InstallEmailService(IEmailService* service) { slot<IEmailService>() = service; }

// The three lists grow together, so index i is the same phone in each. With Count 2, Phone1 read
// as 111 and now 222, and Phone2 untouched, Phones holds 222 and OldPhones 111. A cleared phone is
// reported with an empty number.
TCardPhones ChangedCardPhones(const DataSet& Card, int Count)
{
    TCardPhones changed;
    for (int i = 1; i <= Count; ++i) {
        const Field& phone = Card.fieldByName(QStringLiteral("Phone%1").arg(i));
        const Field& type = Card.fieldByName(QStringLiteral("PhoneType%1_id").arg(i));
        const QVariant readPhone = phone.oldValue();
        // A number read as null counts as empty, so null against an empty string is no change.
        const QString before = readPhone.isValid() && !readPhone.isNull() ? readPhone.toString() : QString();
        if (phone.asString() == before && type.value() == type.oldValue())
            continue;
        changed.Phones << phone.asString();
        changed.PhoneTypes << type.value();
        changed.OldPhones << before;
    }
    return changed;
}

// The row must already hold its id, because the phones are filed under it.
void IPhoneList::SaveChangedPhones(int Kind, const DataSet& Card, int Count)
{
    const TCardPhones changed = ChangedCardPhones(Card, Count);
    SavePhones(Kind, Card.fieldByName(QStringLiteral("id")).asInteger(), changed.Phones, changed.PhoneTypes,
               changed.OldPhones);
}

IPhoneList* PhoneList() { return slot<IPhoneList>(); }
void InstallPhoneList(IPhoneList* list) { slot<IPhoneList>() = list; }

INotesService* NotesService() { return slot<INotesService>(); }
void InstallNotesService(INotesService* service) { slot<INotesService>() = service; }
IProductPicker* ProductPicker() { return slot<IProductPicker>(); }
void InstallProductPicker(IProductPicker* picker) { slot<IProductPicker>() = picker; }

} // namespace vcrm
