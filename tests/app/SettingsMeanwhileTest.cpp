// The same user runs the program twice (two workstations sharing the user's
// settings, or two windows of one): every settings dialog of the Tools menu,
// opened with the mouse and confirmed with OK, writes only the setting the
// user changed in it. The values the other instance stored meanwhile, which
// this one still shows as they were when it read them, stay as stored.
#include "ProgramWalk.h"
#include "StarterProgram.h"
#include "StoredSettings.h"

#include "core/TStorage.h"
#include "forms/TfrmEditTemplate.h"
#include "framework/dictionaries/TdictTemplate.h"
#include "platform/store/IniFile.h"
#include "platform/store/Registry.h"
#include "platform/filter/FilterBox.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/AppPaths.h"
#include "platform/util/Refusal.h"
#include "support/BuildPaths.h"
#include "support/ComboByMouse.h"
#include "support/MenuBar.h"
#include "support/ServerWaits.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QMap>
#include <QMenuBar>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionButton>

#include <iostream>

namespace vcrm::test {
namespace {

QStringList iniFiles()
{
    return QDir(applicationFilePath(QString())).entryList({QStringLiteral("*.ini")}, QDir::Files);
}

SettingsSnapshot settingsNow()
{
    SettingsSnapshot all;
    Registry registry; // read as another process reads the file
    readRegistryKey(registry, TStorage::defaultRoot(), all);
    for (const QString& file : iniFiles()) {
        const IniFile ini(applicationFilePath(file));
        for (const QString& section : ini.readSections())
            for (const QString& name : ini.readSection(section)) {
                bool number = false;
                const QString value = ini.readString(section, name, QString());
                value.toInt(&number);
                all.insert(file + u'|' + section + u'|' + name,
                           {number ? StoredSetting::Number : StoredSetting::Text, value});
            }
    }
    return all;
}

// The settings whose values differ between two snapshots, or that only one holds.
QStringList changedSettings(const SettingsSnapshot& before, const SettingsSnapshot& after)
{
    QStringList changed;
    for (auto s = after.cbegin(); s != after.cend(); ++s)
        if (!before.contains(s.key()) || before.value(s.key()) != s.value())
            changed << s.key() + u'=' + s.value().value;
    for (auto s = before.cbegin(); s != before.cend(); ++s)
        if (!after.contains(s.key()))
            changed << s.key() + QStringLiteral(" (gone)");
    return changed;
}

// What the user's other instance of the program stores over each of these
// settings: another text, another number (a tick cleared or set), another day.
void changeElsewhere(const SettingsSnapshot& now, const QStringList& keys)
{
    Registry registry; // the other instance's own, as another process has
    for (const QString& id : keys) {
        const StoredSetting s = now.value(id);
        const QString file = id.section(u'|', 0, 0);
        const QString key = id.section(u'|', 1, 1);
        const QString name = id.section(u'|', 2);
        const int number = s.value.toInt();
        const int otherNumber = number == 0 ? 1 : number == 1 ? 0 : number + 1;
        const QString otherText = s.value + QStringLiteral("-elsewhere");
        if (file == QLatin1String("registry")) {
            ASSERT_TRUE(registry.openKey(key, false)) << id.toStdString();
            if (s.kind == StoredSetting::Text)
                registry.writeString(name, otherText);
            else if (s.kind == StoredSetting::Number)
                registry.writeInteger(name, otherNumber);
            else if (s.kind == StoredSetting::Moment)
                registry.writeDateTime(name, QDateTime::fromString(s.value, Qt::ISODate).addDays(1));
            registry.closeKey();
        } else {
            IniFile ini(applicationFilePath(file));
            if (s.kind == StoredSetting::Number)
                ini.writeInteger(key, name, otherNumber);
            else
                ini.writeString(key, name, otherText);
        }
    }
}

// The user's other instance of the program in the middle of writing the
// settings file: it holds the file's lock until released.
class OtherInstanceWritingSettings
{
public:
    OtherInstanceWritingSettings()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(BuildPath(QStringLiteral("tests/settings_lock_holder")), {Registry::defaultFileName()});
        while (!m_process.canReadLine() && m_process.waitForReadyRead(30000)) {
        }
        held = m_process.readLine().trimmed() == "held";
    }
    ~OtherInstanceWritingSettings() { release(); }
    void release()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.write("done\n");
        m_process.closeWriteChannel();
        EXPECT_TRUE(m_process.waitForFinished(30000));
    }

    bool held = false;

private:
    QProcess m_process;
};

class SettingsMeanwhile : public WalkedProgram
{
protected:
    // The commands of the main menu's Tools menu, as the program registered them.
    static QList<QAction*> toolsCommands()
    {
        QList<QAction*> commands;
        auto* tools = frmMain->findChild<QMenu*>(QStringLiteral("mnuTools"));
        EXPECT_NE(tools, nullptr);
        for (QAction* command : tools ? tools->actions() : QList<QAction*>())
            if (!command->isSeparator() && !command->menu() && command->isVisible() && command->isEnabled())
                commands << command;
        return commands;
    }

    // A tick on the page the dialog opens on that the user clicks: the last
    // one of a page with more than one (a page's only tick switches the
    // others on); nullptr when none.
    static QCheckBox* tickToChange(QWidget& dialog)
    {
        QList<QCheckBox*> ticks;
        for (QCheckBox* tick : dialog.findChildren<QCheckBox*>())
            if (tick->isVisible() && tick->isEnabled())
                ticks << tick;
        return ticks.size() > 1 ? ticks.last() : nullptr;
    }

    static void clickTick(QCheckBox* tick)
    {
        QStyleOptionButton option;
        option.initFrom(tick);
        const QPoint square = tick->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, tick).center();
        QTest::mouseClick(tick, Qt::LeftButton, {}, square);
    }

    // Every command of the Tools menu chosen with the mouse; each settings
    // dialog it opens confirmed with OK, after a click on a tick of it when
    // `changeATick`, and what its OK stored kept by the dialog's class.
    // Dictionaries and windows without OK are closed; questions answered No.
    QMap<QString, QStringList> confirmEverySettingsDialog(ModalDriver& driver, bool changeATick)
    {
        QMap<QString, QStringList> stored;
        SettingsSnapshot before;
        driver.onOther = [&](QWidget* window) {
            auto* dialog = qobject_cast<TfrmEditTemplate*>(window);
            if (!dialog || qobject_cast<TdictTemplate*>(window) || !dialog->btnOK()->isVisible()) {
                dismissWindow(window);
                return;
            }
            const QString name = QString::fromLatin1(window->metaObject()->className());
            before = settingsNow();
            if (QCheckBox* tick = changeATick ? tickToChange(*dialog) : nullptr)
                clickTick(tick);
            QTest::mouseClick(dialog->btnOK(), Qt::LeftButton);
            if (dialog->isVisible()) {
                ADD_FAILURE() << name.toStdString() << ": OK refused: " << driver.messages.join(u'|').toStdString();
                dismissWindow(dialog);
            }
            stored[name] = changedSettings(before, settingsNow());
        };
        driver.onMessage = [](TMessageFormEx& box) {
            for (const TMsgDlgBtn no : {mbNo, mbCancel})
                if (TWebStyleButton* button = box.button(no)) {
                    button->click();
                    return true;
                }
            return false;
        };
        for (QAction* command : toolsCommands()) {
            SCOPED_TRACE(command->objectName().toStdString());
            chooseFromMenuBar(frmMain->menuBar(), command);
        }
        driver.onOther = nullptr;
        driver.onMessage = nullptr;
        return stored;
    }
};

TEST_P(SettingsMeanwhile, EverySettingsDialogStoresOnlyWhatTheUserChangedInIt)
{
    // the user's settings as on a new workstation
    SharedRegistry().deleteKey(TStorage::defaultRoot());
    ModalDriver driver(logIn);
    driver.answerShownAgain = true; // a settings dialog is kept for the next time
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();

    // the first OK stores every setting a dialog shows
    const SettingsSnapshot started = settingsNow();
    const QMap<QString, QStringList> first = confirmEverySettingsDialog(driver, false);
    std::cout << "settings dialogs: " << first.keys().join(u' ').toStdString() << std::endl;
    for (const char* dialog : {"vcrm::TfrmOptions", "vcrm::TfrmCallCenterOptions"}) {
        ASSERT_TRUE(first.contains(QLatin1String(dialog))) << dialog;
        EXPECT_FALSE(first.value(QLatin1String(dialog)).isEmpty()) << dialog << " stored nothing";
    }
    const SettingsSnapshot stored = settingsNow();
    QStringList dialogsSettings;
    for (const QString& change : changedSettings(started, stored))
        dialogsSettings << change.section(u'=', 0, 0);

    // a tick clicked in each: that one setting is stored
    const QMap<QString, QStringList> clicked = confirmEverySettingsDialog(driver, true);
    EXPECT_EQ(clicked.value(QStringLiteral("vcrm::TfrmOptions")).size(), 1)
        << clicked.value(QStringLiteral("vcrm::TfrmOptions")).join(u'\n').toStdString();
    QStringList clickedSettings;
    for (const QStringList& changes : clicked)
        for (const QString& change : changes)
            clickedSettings << change.section(u'=', 0, 0);

    // the other instance changes every setting the dialogs store; the user
    // clicks the same ticks back and confirms: only those are stored, as
    // clicked (as they first were), and every other one stays as the other
    // instance stored it
    const SettingsSnapshot afterClicks = settingsNow();
    changeElsewhere(afterClicks, dialogsSettings);
    const SettingsSnapshot elsewhere = settingsNow();
    ASSERT_EQ(changedSettings(afterClicks, elsewhere).size(), dialogsSettings.size());
    const QMap<QString, QStringList> again = confirmEverySettingsDialog(driver, true);
    const SettingsSnapshot last = settingsNow();
    QStringList faults;
    for (const QString& change : changedSettings(elsewhere, last))
        if (!clickedSettings.contains(change.section(u'=', 0, 0)))
            faults << QStringLiteral("written over: ") + change;
    for (const QString& setting : clickedSettings)
        if (last.value(setting) != stored.value(setting))
            faults << QStringLiteral("not stored as clicked: ") + setting + u'=' + last.value(setting).value;
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    EXPECT_EQ(again.keys(), first.keys());
}

// The ticks a section shows beside its list (a period's "show all open", a
// mail's "use template"): each click stores that one choice; the others,
// which another instance changed meanwhile, stay as it stored them.
TEST_P(SettingsMeanwhile, ASectionsTickStoresOnlyItsOwnChoice)
{
    ModalDriver driver(logIn);
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    driver.onOther = [](QWidget* window) { dismissWindow(window); };

    QStringList faults;
    QStringList clicked;
    for (const QString& button : sectionOpenerButtons()) {
        SCOPED_TRACE(button.toStdString());
        frmMain->sectionButton(button)->trigger();
        QWidget* section = frmMain->CurrentSection();
        QList<QPointer<QCheckBox>> ticks;
        for (QCheckBox* tick : section ? section->findChildren<QCheckBox*>() : QList<QCheckBox*>())
            if (tick->isVisible() && tick->isEnabled() && !enclosing<FilterBox>(tick))
                ticks << tick;
        // each tick clicked once: what it stores
        QStringList stored;
        for (const QPointer<QCheckBox>& tick : std::as_const(ticks)) {
            const SettingsSnapshot before = settingsNow();
            if (tick && tick->isVisible())
                clickTick(tick);
            for (const QString& change : changedSettings(before, settingsNow()))
                stored << change.section(u'=', 0, 0);
        }
        stored.removeDuplicates();
        if (stored.isEmpty())
            continue;
        // the other instance changes them all; each tick clicked back stores
        // at most one of them
        changeElsewhere(settingsNow(), stored);
        for (const QPointer<QCheckBox>& tick : std::as_const(ticks)) {
            if (!tick || !tick->isVisible())
                continue;
            const SettingsSnapshot before = settingsNow();
            clickTick(tick);
            const QStringList changes = changedSettings(before, settingsNow());
            clicked << button + u'.' + tick->objectName();
            if (changes.size() > 1)
                faults << button + u'.' + tick->objectName() + QStringLiteral(" stored: ") + changes.join(u' ');
        }
    }
    std::cout << "ticks clicked: " << clicked.join(u' ').toStdString() << std::endl;
    EXPECT_FALSE(clicked.isEmpty());
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

// The other instance holds the settings file while it writes it: each tick
// of a section that stores the user's choice, clicked meanwhile, waits behind
// the wait window, which says so while the windows answer; its Cancel
// stores nothing and leaves the tick showing what is stored, and once the
// other instance is done the tick stores again.
TEST_P(SettingsMeanwhile, ATickClickedWhileTheOtherInstanceWritesTheSettingsWaitsBehindTheWaitWindow)
{
    ModalDriver driver(logIn);
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    driver.onOther = [](QWidget* window) { dismissWindow(window); };
    const QString waitText = TranslateText(QStringLiteral("msgSettingsFileLocked"),
                                           QDir::toNativeSeparators(Registry::defaultFileName()));

    QStringList walked, faults;
    for (const QString& button : sectionOpenerButtons()) {
        SCOPED_TRACE(button.toStdString());
        frmMain->sectionButton(button)->trigger();
        QWidget* section = frmMain->CurrentSection();
        QList<QPointer<QCheckBox>> ticks;
        for (QCheckBox* tick : section ? section->findChildren<QCheckBox*>() : QList<QCheckBox*>())
            if (tick->isVisible() && tick->isEnabled() && !enclosing<FilterBox>(tick))
                ticks << tick;
        for (const QPointer<QCheckBox>& tick : std::as_const(ticks)) {
            const SettingsSnapshot before = settingsNow();
            if (!tick || !tick->isVisible())
                continue;
            clickTick(tick);
            const SettingsSnapshot clicked = settingsNow();
            if (changedSettings(before, clicked).isEmpty() || !tick)
                continue;
            const QString name = button + u'.' + tick->objectName();
            walked << name;
            const bool storedState = tick->isChecked();
            OtherInstanceWritingSettings other;
            ASSERT_TRUE(other.held);
            QString shownText;
            const qsizetype told = driver.messages.size();
            const qint64 shownAfter = CancelTheWaitDuring(
                [&] { clickTick(tick); },
                [&](QDialog* wait) { shownText = wait->findChild<QLabel*>(QStringLiteral("lblServerWait"))->text(); });
            const QString refusal = driver.messages.mid(told).join(u'|'); // said in a plain box
            if (!refusal.contains(QDir::toNativeSeparators(Registry::defaultFileName())))
                faults << name + QStringLiteral(": the cancelled write was not told: ") + refusal;
            if (shownAfter < 0)
                faults << name + QStringLiteral(": no wait window");
            else if (shownText != waitText)
                faults << name + QStringLiteral(": the wait window said ") + shownText;
            if (const QStringList stored = changedSettings(clicked, settingsNow()); !stored.isEmpty())
                faults << name + QStringLiteral(": stored while cancelled: ") + stored.join(u' ');
            else if (tick && tick->isChecked() != storedState)
                faults << name + QStringLiteral(": shows the choice that was not stored");
            other.release();
            // once the other instance is done the tick's next click stores
            // the choice it shows as not stored
            if (!tick)
                continue;
            const SettingsSnapshot free = settingsNow();
            clickTick(tick);
            if (changedSettings(free, settingsNow()).isEmpty())
                faults << name + QStringLiteral(": not stored once free");
        }
    }
    std::cout << "ticks clicked: " << walked.join(u' ').toStdString() << std::endl;
    EXPECT_FALSE(walked.isEmpty());
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

// The same for every choice box of a section that stores the user's choice
// at once (a schedule's scale, the home page's work area): the choice made
// while the other instance holds the settings file, its wait cancelled,
// leaves the box showing what is stored, and once the other instance is
// done the box stores again.
TEST_P(SettingsMeanwhile, AChoiceMadeWhileTheOtherInstanceWritesTheSettingsShowsTheStoredOneWhenCancelled)
{
    ModalDriver driver(logIn);
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    driver.onOther = [](QWidget* window) { dismissWindow(window); };
    // the next item (the one before, from the last) chosen with the mouse
    const auto chooseAnother = [](QComboBox* box) {
        const int other = box->currentIndex() + 1 < box->count() ? box->currentIndex() + 1 : box->currentIndex() - 1;
        chooseByMouse(box, box->itemText(other));
    };

    QStringList walked, faults;
    for (const QString& button : sectionOpenerButtons()) {
        SCOPED_TRACE(button.toStdString());
        frmMain->sectionButton(button)->trigger();
        QWidget* section = frmMain->CurrentSection();
        QList<QPointer<QComboBox>> boxes;
        for (QComboBox* box : section ? section->findChildren<QComboBox*>() : QList<QComboBox*>())
            if (box->isVisible() && box->isEnabled() && !box->isEditable() && box->count() > 1
                && !enclosing<FilterBox>(box))
                boxes << box;
        for (const QPointer<QComboBox>& box : std::as_const(boxes)) {
            if (!box || !box->isVisible())
                continue;
            const SettingsSnapshot before = settingsNow();
            chooseAnother(box);
            const SettingsSnapshot chosen = settingsNow();
            if (changedSettings(before, chosen).isEmpty() || !box)
                continue;
            const QString name = button + u'.' + box->objectName();
            walked << name;
            const int storedIndex = box->currentIndex();
            OtherInstanceWritingSettings other;
            ASSERT_TRUE(other.held);
            const qsizetype told = driver.messages.size();
            const qint64 shownAfter = CancelTheWaitDuring([&] { chooseAnother(box); });
            if (shownAfter < 0)
                faults << name + QStringLiteral(": no wait window");
            else if (!driver.messages.mid(told).join(u'|').contains(QDir::toNativeSeparators(Registry::defaultFileName())))
                faults << name + QStringLiteral(": the cancelled write was not told");
            if (const QStringList stored = changedSettings(chosen, settingsNow()); !stored.isEmpty())
                faults << name + QStringLiteral(": stored while cancelled: ") + stored.join(u' ');
            else if (box && box->currentIndex() != storedIndex)
                faults << name + QStringLiteral(": shows the choice that was not stored");
            other.release();
            if (!box)
                continue;
            const SettingsSnapshot free = settingsNow();
            chooseAnother(box);
            if (changedSettings(free, settingsNow()).isEmpty())
                faults << name + QStringLiteral(": not stored once free");
        }
    }
    std::cout << "choices made: " << walked.join(u' ').toStdString() << std::endl;
    EXPECT_FALSE(walked.isEmpty());
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(OnANewDatabase, SettingsMeanwhile, ::testing::Values(int(Dictionary::English)),
                         [](const ::testing::TestParamInfo<int>&) { return std::string("English"); });

} // namespace
} // namespace vcrm::test
