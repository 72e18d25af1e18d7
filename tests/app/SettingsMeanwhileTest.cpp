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
#include "support/PaintedTick.h"
#include "support/SettingsFileHeld.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QMap>
#include <QMenuBar>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionButton>

#include <iostream>
#include <memory>
#include <optional>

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

    // The ticks of a section that the user clicks to choose how it shows
    // (beside its list, or beside a page while it is the active one): its
    // filter's are the filter's.
    static QList<SectionControl<QCheckBox>> sectionTicks(QWidget* section)
    {
        return sectionControls<QCheckBox>(section, [](QCheckBox* tick) { return !enclosing<FilterBox>(tick); });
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
    addWalkedRecords(); // the sections' pages shown, with the ticks beside them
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
        if (!section)
            continue;
        const QList<SectionControl<QCheckBox>> ticks = sectionTicks(section);
        // each tick clicked once: what it stores
        QStringList stored;
        for (const SectionControl<QCheckBox>& tick : ticks) {
            if (!tick.show())
                continue;
            const SettingsSnapshot before = settingsNow();
            clickTick(tick.control);
            for (const QString& change : changedSettings(before, settingsNow()))
                stored << change.section(u'=', 0, 0);
        }
        stored.removeDuplicates();
        if (stored.isEmpty())
            continue;
        // the other instance changes them all; each tick clicked back stores
        // at most one of them
        changeElsewhere(settingsNow(), stored);
        for (const SectionControl<QCheckBox>& tick : ticks) {
            if (!tick.show())
                continue;
            const SettingsSnapshot before = settingsNow();
            clickTick(tick.control);
            const QStringList changes = changedSettings(before, settingsNow());
            clicked << button + u'.' + tick.control->objectName();
            if (changes.size() > 1)
                faults << button + u'.' + tick.control->objectName() + QStringLiteral(" stored: ") + changes.join(u' ');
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
    addWalkedRecords(); // the sections' pages shown, with the ticks beside them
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
        if (!section)
            continue;
        for (const SectionControl<QCheckBox>& shown : sectionTicks(section)) {
            if (!shown.show())
                continue;
            const QPointer<QCheckBox>& tick = shown.control;
            const SettingsSnapshot before = settingsNow();
            clickTick(tick);
            const SettingsSnapshot clicked = settingsNow();
            if (changedSettings(before, clicked).isEmpty() || !tick)
                continue;
            const QString name = button + u'.' + tick->objectName();
            walked << name;
            const bool storedState = tick->isChecked();
            OtherInstanceWritingSettings other(Registry::defaultFileName());
            ASSERT_TRUE(other.held);
            QString shownText;
            const qsizetype told = driver.messages.size();
            PaintedTick painted(tick);
            const qint64 shownAfter = CancelTheWaitDuring(
                [&] { clickTick(tick); },
                [&](QDialog* wait) { shownText = wait->findChild<QLabel*>(QStringLiteral("lblServerWait"))->text(); });
            const QStringList tellings = driver.messages.mid(told);
            const QString refusal = tellings.join(u'|'); // said in a plain box
            if (!refusal.contains(QDir::toNativeSeparators(Registry::defaultFileName())))
                faults << name + QStringLiteral(": the cancelled write was not told: ") + refusal;
            else if (tellings.size() != 1)
                faults << name + QStringLiteral(": told %1 times: ").arg(tellings.size()) + refusal;
            if (tick && !painted.showsItsState())
                faults << name + QStringLiteral(": painted as it was before the click, not as it is");
            if (tick && tick->isDown())
                faults << name + QStringLiteral(": drawn pressed");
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
            OtherInstanceWritingSettings other(Registry::defaultFileName());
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

// The program left while the other instance holds the settings file, after
// every section was opened and the Documents' period changed with the mouse:
// what the sections store as they close (their layouts, the group they
// stood on) is refused, each wait window cancelled or given up. The refusal
// is told, the program closes and its windows go; nothing of it ends the
// program on the way.
TEST_P(SettingsMeanwhile, TheProgramLeftWhileTheOtherInstanceWritesTheSettingsTellsTheRefusalAndCloses)
{
    ModalDriver driver(logIn);
    auto objects = std::make_unique<TProgramObjects>();
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    driver.onOther = [](QWidget* window) { dismissWindow(window); };
    driver.onMessage = [](TMessageFormEx& box) {
        for (const TMsgDlgBtn answer : {mbOK, mbYes})
            if (TWebStyleButton* button = box.button(answer)) {
                button->click();
                return true;
            }
        return false;
    };
    for (const QString& button : sectionOpenerButtons())
        frmMain->sectionButton(button)->trigger();
    frmMain->sectionButton(QStringLiteral("bDocuments"))->trigger();
    auto* period = frmMain->CurrentSection()->findChild<QCheckBox*>(QStringLiteral("chkPeriodEnabled"));
    ASSERT_NE(period, nullptr);
    ASSERT_TRUE(period->isVisible());
    const bool was = period->isChecked();
    clickTick(period);
    ASSERT_NE(period->isChecked(), was);

    OtherInstanceWritingSettings other(Registry::defaultFileName());
    ASSERT_TRUE(other.held);
    const qsizetype told = driver.messages.size();
    // Cancel clicked in each wait window as it shows
    HungServer canceller(0); // no server: only its steps, posted while a wait lets them through
    int cancelled = 0;
    for (int ms = 100; ms < 120000; ms += 100)
        canceller.at(ms, [&cancelled] {
            if (QDialog* wait = visibleServerWaitWindow()) {
                QTest::mouseClick(wait->findChild<QPushButton*>(QStringLiteral("btnCancel")), Qt::LeftButton);
                ++cancelled;
            }
        });
    canceller.start();
    frmMain->close();
    EXPECT_FALSE(frmMain->isVisible()) << driver.messages.mid(told).join(u'\n').toStdString();
    objects.reset(); // the program's windows and sections go, as the program ends
    canceller.stop();
    EXPECT_GT(cancelled, 0);
    const QStringList tellings = driver.messages.mid(told);
    EXPECT_TRUE(tellings.join(u'|').contains(QDir::toNativeSeparators(Registry::defaultFileName())))
        << tellings.join(u'\n').toStdString();
    EXPECT_EQ(driver.reports, 0) << tellings.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(OnANewDatabase, SettingsMeanwhile, ::testing::Values(int(Dictionary::English)),
                         [](const ::testing::TestParamInfo<int>&) { return std::string("English"); });

} // namespace
} // namespace vcrm::test
