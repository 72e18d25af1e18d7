/*
 * Lays out an error report window and turns its contents into a mail to support. The caller puts
 * the text in with setErrorText, showEvent fills in the contact captions, and the click handlers
 * then take the address from those captions and the text from the edit. A question sent through
 * the support link carries the version only, while the send button adds the error text as the
 * body.
 */
#include "core/TfrmBugReport.h"

#include "controls/PaintUtils.h"
#include "controls/TWebStyleButton.h"
#include "controls/TWebStyleLabel.h"
#include "core/CommandGuard.h"
#include "core/ServiceRoutines.h"
#include "platform/i18n/TranslateText.h"
#include "core/ShellOpen.h"
#include "core/SupportContacts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vcrm {

namespace {

// The label's text is fixed to plain, so markup characters in a translation appear as typed
// instead of being rendered. Word wrap lets long translations fit the window's width.
QLabel* textLabel(QWidget* parent, const QString& key)
{
    auto* label = new QLabel(TranslateText(key), parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

// CustomizeWindowHint turns off the default title bar buttons and WindowTitleHint brings back the
// title alone, so the window is normally left through OK or the Escape key.
TfrmBugReport::TfrmBugReport(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmBugReport"));
    setWindowTitle(TranslateText(QStringLiteral("Error")));
    // A copy of the palette is changed and set back, because palette() returns a const reference.
    // Only the Window role differs, so the edit keeps its own background colour.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, colorFromWin(0xCDD9DD));
    setPalette(palette);
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(textLabel(this, QStringLiteral("eErrorMsg:")));
    m_errorText = new QPlainTextEdit(this);
    m_errorText->setObjectName(QStringLiteral("edtErrorText"));
    // The edit is the only row with a stretch factor, so it takes the extra height when the window
    // grows. It is not read-only: the user can add to the text before sending.
    layout->addWidget(m_errorText, 1);
    layout->addWidget(textLabel(this, QStringLiteral("eErrorRepeatsMessage")));

    auto* contacts = new QGridLayout;
    contacts->addWidget(textLabel(this, QStringLiteral("eSupportAddr:")), 0, 0);
    m_support = createContactLink(this, QStringLiteral("lblSupport"));
    contacts->addWidget(m_support, 0, 1, Qt::AlignLeft);
    contacts->addWidget(textLabel(this, QStringLiteral("WWW:")), 1, 0);
    m_www = createContactLink(this, QStringLiteral("lblwww"));
    contacts->addWidget(m_www, 1, 1, Qt::AlignLeft);
    contacts->setColumnStretch(1, 1);
    layout->addLayout(contacts);
    layout->addWidget(textLabel(this, QStringLiteral("eSendSendErrorAndDescribe")));

    auto* buttons = new QHBoxLayout;
    m_send = new TWebStyleButton(this);
    m_send->setObjectName(QStringLiteral("WebStyleButton1"));
    m_send->setCaption(TranslateText(QStringLiteral("eSendErrorMessage")));
    m_send->setAlignment(ControlTypes::taCenter);
    buttons->addWidget(m_send);
    buttons->addStretch(1);
    auto* ok = new QPushButton(TranslateText(QStringLiteral("OK")), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    buttons->addWidget(ok);
    layout->addLayout(buttons);

    connect(m_support, &QPushButton::clicked, this, &TfrmBugReport::lblSupportClick);
    connect(m_www, &QPushButton::clicked, this, &TfrmBugReport::lblwwwClick);
    connect(m_send, &QPushButton::clicked, this, &TfrmBugReport::WebStyleButton1Click);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    resize(460, 360);
}

TfrmBugReport::~TfrmBugReport() = default;

QString TfrmBugReport::errorText() const
{
    // Returns the edit's present content, including what the user typed since setErrorText.
    return m_errorText->toPlainText();
}

void TfrmBugReport::setErrorText(const QString& text)
{
    m_errorText->setPlainText(text);
}

void TfrmBugReport::showEvent(QShowEvent* event)
{
    // Refreshed on each show, and before any click can happen, since the captions double as the
    // mail recipient and the link target.
    m_support->setCaption(supportEmail());
    m_www->setCaption(supportUrl());
    QDialog::showEvent(event);
}

void TfrmBugReport::lblSupportClick()
{
    runCommand(this, [this] {
        mailToSupport(m_support->caption(),
                      TranslateText(QStringLiteral("Вопрос по Vantorell CRM")) + QLatin1Char(' ') + GetVersionCaption(), QString());
    });
}

void TfrmBugReport::lblwwwClick()
{
    openExternalLink(m_www->caption());
}

void TfrmBugReport::WebStyleButton1Click()
{
    // The text is read at the moment of the click, so the user's edits are sent too. With the
    // error "Disk full" the body is the translated heading, the line break, then "Disk full".
    runCommand(this, [this] {
        // The line break is written LF CR, as the report always was.
        mailToSupport(m_support->caption(),
                      TranslateText(QStringLiteral("Ошибка в Vantorell CRM")) + QLatin1Char(' ') + GetVersionCaption(),
                      TranslateText(QStringLiteral("Текст ошибки:")) + QStringLiteral("\n\r") + errorText());
    });
}

} // namespace vcrm

#include "moc_TfrmBugReport.cpp"
