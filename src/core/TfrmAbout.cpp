/*
 * Builds the about dialog's controls once in the constructor, then fills in the version and
 * contact texts each time the window is shown. The click handlers read the address back from the
 * label captions, so showEvent must have run before they have anything to open or mail. The way a
 * web link opens is held in one function shared by all instances, set through setOpenSiteHandler;
 * while it is empty, the link goes to openExternalLink.
 */
#include "core/TfrmAbout.h"

#include "controls/TWebStyleButton.h"
#include "controls/TWebStyleLabel.h"
#include "core/CommandGuard.h"
#include "core/Logo.h"
#include "core/ServiceRoutines.h"
#include "platform/i18n/Dictionary.h"
#include "platform/i18n/TranslateText.h"
#include "core/ShellOpen.h"
#include "core/SupportContacts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace vcrm {

namespace {

// Returns a reference to one static object, so the setter and lblwwwClick work on the same
// handler. It is constructed empty on the first call.
std::function<void(const QString&)>& openSiteHandler()
{
    static std::function<void(const QString&)> handler;
    return handler;
}

} // namespace

TfrmAbout::TfrmAbout(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(TranslateText(QStringLiteral("About...")));
    auto* layout = new QVBoxLayout(this);
    m_image = new QLabel(this);
    m_image->setObjectName(QStringLiteral("Image1"));
    m_image->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_image);
    m_version = new QPlainTextEdit(this);
    m_version->setObjectName(QStringLiteral("edtVersion"));
    m_version->setReadOnly(true);
    m_version->setMaximumHeight(80);
    layout->addWidget(m_version);

    auto* contacts = new QGridLayout;
    auto* supportCaption = new QLabel(TranslateText(QStringLiteral("Support service:")), this);
    contacts->addWidget(supportCaption, 0, 0);
    m_support = createContactLink(this, QStringLiteral("lblSupport"));
    contacts->addWidget(m_support, 0, 1, Qt::AlignLeft);
    contacts->addWidget(new QLabel(TranslateText(QStringLiteral("WWW:")), this), 1, 0);
    m_www = createContactLink(this, QStringLiteral("lblwww"));
    contacts->addWidget(m_www, 1, 1, Qt::AlignLeft);
    contacts->setColumnStretch(1, 1);
    layout->addLayout(contacts);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_ok = new TWebStyleButton(this);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_ok->setCaption(TranslateText(QStringLiteral("OK")));
    m_ok->setAlignment(ControlTypes::taCenter);
    m_ok->setModalResult(1);
    m_ok->setDefaultButton(true);
    m_ok->setCancelButton(true);
    buttons->addWidget(m_ok);
    layout->addLayout(buttons);

    connect(m_support, &QPushButton::clicked, this, &TfrmAbout::lblSupportClick);
    connect(m_www, &QPushButton::clicked, this, &TfrmAbout::lblwwwClick);

    const int language = Dictionary::instance().language();
    // The name and the picture come from the same language value, read once here, so a later
    // language change does not alter a dialog that already exists.
    m_logoName = logoResourceName(language);
    m_image->setPixmap(logoBitmap(language));
}

TfrmAbout::~TfrmAbout() = default;

void TfrmAbout::showEvent(QShowEvent* event)
{
    // Splitting an empty text still gives one empty entry, so lines[0] exists on the first show.
    // Later shows replace that entry only: a text of "old" and "extra" becomes the new caption and
    // "extra".
    QStringList lines = m_version->toPlainText().split(QLatin1Char('\n'));
    lines[0] = GetVersionCaption();
    m_version->setPlainText(lines.join(QLatin1Char('\n')));
    m_support->setCaption(supportEmail());
    m_www->setCaption(supportUrl());
    QDialog::showEvent(event);
}

void TfrmAbout::lblSupportClick()
{
    runCommand(this, [this] {
        // Only the version line goes into the subject; further lines of the edit stay out of it.
        const QString firstLine = m_version->toPlainText().section(QLatin1Char('\n'), 0, 0);
        mailToSupport(m_support->caption(), TranslateText(QStringLiteral("Вопрос по Vantorell CRM")) + QLatin1Char(' ') + firstLine,
                      QString());
    });
}

void TfrmAbout::lblwwwClick()
{
    // The address comes from Settings.ini: whoever opens it gets only a web or
    // mail link, never a file or a program.
    const QUrl link = safeExternalLink(m_www->caption());
    if (!link.isValid())
        return;
    // Calling an empty std::function throws, so it is tested first.
    if (openSiteHandler())
        openSiteHandler()(link.toString());
    else
        openExternalLink(link.toString());
}

void TfrmAbout::setOpenSiteHandler(std::function<void(const QString&)> handler)
{
    // Replaces the earlier handler for the whole process; passing an empty one brings back
    // openExternalLink. Whatever the handler captures must live until it is replaced, since it
    // outlasts each dialog.
    openSiteHandler() = std::move(handler);
}

} // namespace vcrm

#include "moc_TfrmAbout.cpp"
