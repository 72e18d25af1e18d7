/*
 * Lays out the mail options as check boxes, spin boxes and a sound path, and moves them between
 * the controls and the mail data module. Load has the module read its options, shows them and
 * keeps a snapshot in m_shown; Save compares the controls with that snapshot, writes the
 * differences to the module, then stores and applies them. Load must therefore come before Save.
 * cbNewMailAlarmChange keeps the dependent fields enabled in step with their check boxes.
 */
#include "mail/TMailOptionsPage.h"

#include "mail/TdmEmail.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/AppPaths.h"
#include "platform/widgets/FileDialogs.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace vcrm {

namespace {

QCheckBox* check(QWidget* parent, const char* name, const char* caption)
{
    auto* box = new QCheckBox(TranslateText(QString::fromUtf8(caption)), parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QSpinBox* spin(QWidget* parent, const char* name, int minimum, int maximum)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(minimum, maximum);
    box->setMaximumWidth(110);
    return box;
}

// Puts the widgets side by side, packed to the left by the stretch. The layout makes them children
// of the new row widget, whatever parent they had, so the row deletes them.
QWidget* row(QWidget* parent, std::initializer_list<QWidget*> widgets)
{
    auto* w = new QWidget(parent);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    for (QWidget* child : widgets)
        l->addWidget(child);
    l->addStretch();
    return w;
}

// Made without a parent: it must be put into a row, whose widget then owns it.
QLabel* label(const char* text)
{
    return new QLabel(TranslateText(QString::fromUtf8(text)));
}

} // namespace

TMailOptionsPage::TMailOptionsPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MailOptionsPage"));
    cbUseInternalMailClient = check(this, "cbUseInternalMailClient", "Use internal e-mail client");
    cbAutoCheck = check(this, "cbAutoCheck", "Periodical checking each");
    edtCheckPeriod = spin(this, "edtCheckPeriod", 1, 1440);
    edtReadedTime = spin(this, "edtReadedTime", 0, 3600);
    cbNewMailAlarm = check(this, "cbNewMailAlarm", "Play sound when new mail arrives");
    edtNewMailAlarmFileName = new QLineEdit(this);
    edtNewMailAlarmFileName->setObjectName(QStringLiteral("edtNewMailAlarmFileName"));
    btnNewMailAlarmFile = new QToolButton(this);
    btnNewMailAlarmFile->setObjectName(QStringLiteral("btnNewMailAlarmFile"));
    btnNewMailAlarmFile->setText(QStringLiteral("..."));
    cdNewMailTrayToolTip = check(this, "cdNewMailTrayToolTip", "Show tooltip in system tray when new mail arrives");

    auto* l = new QVBoxLayout(this);
    l->addWidget(cbUseInternalMailClient);
    l->addWidget(row(this, {cbAutoCheck, edtCheckPeriod, label("min.")}));
    l->addWidget(row(this, {label("Mark message as read when it is being read for:"), edtReadedTime, label("sec.")}));
    l->addWidget(cbNewMailAlarm);
    auto* file = new QWidget(this);
    auto* fl = new QHBoxLayout(file);
    fl->setContentsMargins(0, 0, 0, 0);
    fl->addWidget(edtNewMailAlarmFileName);
    fl->addWidget(btnNewMailAlarmFile);
    l->addWidget(file);
    l->addWidget(cdNewMailTrayToolTip);
    l->addStretch();

    // the options' defaults until they are loaded
    cbUseInternalMailClient->setChecked(true);
    edtCheckPeriod->setValue(15);
    edtReadedTime->setValue(5);
    cdNewMailTrayToolTip->setChecked(true);
    edtNewMailAlarmFileName->setText(applicationFilePath(QStringLiteral("Reminder.wav")));

    connect(btnNewMailAlarmFile, &QToolButton::clicked, this, &TMailOptionsPage::btnNewMailAlarmFileClick);
    for (QCheckBox* b : {cbAutoCheck, cbNewMailAlarm})
        connect(b, &QCheckBox::toggled, this, &TMailOptionsPage::cbNewMailAlarmChange);
    // The defaults were set before the connections, so no signal has run this yet; with both boxes
    // still clear it disables the period, the path and the browse button.
    cbNewMailAlarmChange();
}

void TMailOptionsPage::Load(TdmEmail& module)
{
    module.LoadOptions();
    cbUseInternalMailClient->setChecked(module.UseInternalMailClient);
    cbAutoCheck->setChecked(module.AutoCheck);
    edtCheckPeriod->setValue(module.CheckIntervalSec);
    edtReadedTime->setValue(module.MailReadedTimeSec);
    cbNewMailAlarm->setChecked(module.UseNewMailAlarmFile);
    edtNewMailAlarmFileName->setText(module.NewMailAlarmFileName);
    cdNewMailTrayToolTip->setChecked(module.UseNewMailTrayToolTip);
    cbNewMailAlarmChange();
    // Taken from the controls, not the module, because a spin box clamps: a stored read time of
    // 5000 shows as 3600, the snapshot holds 3600, and an untouched field then counts as
    // unchanged, so the module keeps 5000.
    m_shown = shown();
}

TMailOptionsPage::Shown TMailOptionsPage::shown() const
{
    // The values are matched to Shown's members by position, so a new option must be added at the
    // same place in both.
    return {cbUseInternalMailClient->isChecked(), cbAutoCheck->isChecked(), edtCheckPeriod->value(),
            edtReadedTime->value(),              cbNewMailAlarm->isChecked(), edtNewMailAlarmFileName->text(),
            cdNewMailTrayToolTip->isChecked()};
}

void TMailOptionsPage::Save(TdmEmail& module)
{
    // an option the user left as shown keeps the module's value, which may
    // have been read again since: only the changed ones are put in
    const Shown now = shown();
    // Assigns when the control differs from the snapshot: 5 shown and 10 now writes 10, while 5
    // and 5 leaves the option as the module has it.
    const auto put = [](auto& option, const auto& value, const auto& before) {
        if (value != before)
            option = value;
    };
    put(module.UseInternalMailClient, now.useInternalMailClient, m_shown.useInternalMailClient);
    put(module.AutoCheck, now.autoCheck, m_shown.autoCheck);
    put(module.CheckIntervalSec, now.checkPeriod, m_shown.checkPeriod);
    put(module.MailReadedTimeSec, now.readedTime, m_shown.readedTime);
    put(module.UseNewMailAlarmFile, now.newMailAlarm, m_shown.newMailAlarm);
    put(module.NewMailAlarmFileName, now.newMailAlarmFileName, m_shown.newMailAlarmFileName);
    put(module.UseNewMailTrayToolTip, now.newMailTrayToolTip, m_shown.newMailTrayToolTip);
    // The module holds the new values by now, so the snapshot moves on with it; a second Save then
    // writes just what changed after this one.
    m_shown = now;
    module.SaveOptions();
    module.ApplyOptions();
}

void TMailOptionsPage::btnNewMailAlarmFileClick()
{
    const QString file = ChooseOpenFile(this, QString(), edtNewMailAlarmFileName->text(),
                                                      QStringLiteral("Wav - file (*.wav)"));
    // An empty result, when no file was chosen, leaves the path as it was.
    if (!file.isEmpty())
        edtNewMailAlarmFileName->setText(file);
}

void TMailOptionsPage::cbNewMailAlarmChange()
{
    edtNewMailAlarmFileName->setEnabled(cbNewMailAlarm->isChecked());
    btnNewMailAlarmFile->setEnabled(cbNewMailAlarm->isChecked());
    edtCheckPeriod->setEnabled(cbAutoCheck->isChecked());
}

} // namespace vcrm

#include "moc_TMailOptionsPage.cpp"
