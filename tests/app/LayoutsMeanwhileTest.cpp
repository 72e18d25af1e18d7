// The same user runs the program twice (two workstations sharing the user's
// settings): the settings the program keeps as one arrangement (the bars of
// a window, the home page's groups, the order and tabs of a section's
// details, the columns of a section's list, the sizes of its panels and
// columns dragged by their splitters). Instance B changes each by
// mouse and keys and closes; instance A, started before B closed, closes
// after it: left as it read them, A keeps every one of B's; changed in
// another part, A stores its own change beside B's, and for an arrangement
// the user set whole (a window's bars) his own arrangement.
#include "ProgramWalk.h"
#include "StarterProgram.h"
#include "StoredSettings.h"

#include "controls/TWebFlatPanel.h"
#include "controls/TWebPageControl.h"
#include "controls/TWebPanel.h"
#include "controls/WebPanelStateStore.h"
#include "controls/TWebTabSheet.h"
#include "core/TStorage.h"
#include "core/TfrmPageControlProperties.h"
#include "home/THomeLayout.h"
#include "home/TfmHome.h"
#include "mail/TfrmEmailMessageEdit.h"
#include "platform/i18n/Dictionary.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"
#include "platform/store/IniFile.h"
#include "platform/util/AppPaths.h"
#include "support/MouseDrag.h"
#include "support/PopupMenus.h"

#include <QHeaderView>
#include <QListWidget>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QTreeView>

#include <iostream>

namespace vcrm::test {
namespace {

// Who changes the arrangements: the user of instance B, the one of instance
// A, or nobody (the details' customize dialogs confirmed as they come).
enum class Instance { B, A, Nobody };

class LayoutsMeanwhile : public WalkedProgram
{
protected:
    void SetUp() override
    {
        WalkedProgram::SetUp();
        // as the program's application object does: the panels that keep
        // their own state keep it in the user's settings
        TStorage::installWebPanelStateStore();
        // the composer opens on the user's default account
        exec(QStringLiteral("insert into cm_MailAccount (Contact_id, address, sendername, pop3server, pop3username, "
                            "pop3port, smtpserver, smtpport, isdefault) values (%1, 'admin@localhost', 'Admin', "
                            "'localhost', 'admin', 1, 'localhost', 1, 1)")
                 .arg(m_adminId));
    }
    void TearDown() override
    {
        setWebPanelStateStore(nullptr);
        WalkedProgram::TearDown();
    }

    // What one run of the program stored of a whole state, and what it showed at its close.
    struct Run
    {
        SettingsSnapshot raw;               // below the program's root, after the close
        SettingsSnapshot stored;            // the same, each hidden tab's mark in its value
        QMap<QString, QByteArray> barsShown; // each window's bar layout at its close, by window
    };

    static QString root() { return TStorage::defaultRoot(); }

    // The bars of a window, in the order the window has them.
    static QList<QToolBar*> barsOf(QMainWindow& window)
    {
        return window.findChildren<QToolBar*>(Qt::FindDirectChildrenOnly);
    }

    // The user hides a bar of the window with the menu its bar area brings up
    // on a right click: the bar at `index` among those the menu offers ticked.
    static void hideBarByMenu(QMainWindow& window, int index)
    {
        QToolBar* on = nullptr;
        for (QToolBar* bar : barsOf(window))
            if (bar->isVisible())
                on = on ? on : bar;
        ASSERT_NE(on, nullptr) << window.metaObject()->className();
        int offered = 0;
        const bool shown = usePopupMenu(on, QPoint(on->width() - 2, on->height() / 2), [&](QMenu* menu) {
            QList<QAction*> ticked;
            for (QAction* item : menu->actions())
                if (item->isCheckable() && item->isChecked() && item->isEnabled())
                    ticked << item;
            offered = int(ticked.size());
            if (offered > index)
                clickMenuItem(menu, ticked.at(index));
            else
                closePopupMenu(menu);
        }, true);
        ASSERT_TRUE(shown) << window.metaObject()->className() << ": no menu of bars";
        ASSERT_GT(offered, index) << window.metaObject()->className();
    }

    // The composer the New bar's e-mail command opens.
    static TfrmEmailMessageEdit* openComposer()
    {
        const auto composers = [] {
            QList<TfrmEmailMessageEdit*> found;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* c = qobject_cast<TfrmEmailMessageEdit*>(w); c && c->isVisible())
                    found << c;
            return found;
        };
        frmMain->Command(QStringLiteral("Create E-Mail"))->trigger();
        TfrmEmailMessageEdit* composer = nullptr;
        const bool opened = QTest::qWaitFor([&] {
            composer = composers().value(0);
            return composer != nullptr;
        });
        return opened ? composer : nullptr;
    }

    // The home page's arrangement changed with the move buttons of its
    // customization: B moves the first item of the left group down, A the
    // first item of the right one down (each group's list a value of its own).
    static void moveHomeItem(Instance who)
    {
        frmMain->sectionButton(QStringLiteral("bHome"))->trigger();
        auto* home = qobject_cast<TfmHome*>(frmMain->CurrentSection());
        ASSERT_NE(home, nullptr);
        THomeLayout& layout = *home->dxLayoutControl();
        auto* customize = home->findChild<QAbstractButton*>(QStringLiteral("lblCustomize"));
        ASSERT_NE(customize, nullptr);
        QTest::mouseClick(customize, Qt::LeftButton, {}, customize->rect().center());
        ASSERT_TRUE(layout.Customizing());
        // the group's first item that has one below it
        QStringList items;
        for (const THomeLayout::Group group : {THomeLayout::LeftGroup, THomeLayout::RightGroup, THomeLayout::CenterGroup})
            if (layout.GroupItems(group).size() > 1)
                items << layout.GroupItems(group).first();
        ASSERT_GE(items.size(), 2) << "two groups with two items";
        THomeLayoutItem* item = layout.Item(items.at(who == Instance::B ? 0 : 1));
        auto* down = item->findChild<QToolButton*>(QStringLiteral("btnMoveDown"));
        ASSERT_TRUE(down && down->isVisible());
        QTest::mouseClick(down, Qt::LeftButton, {}, down->rect().center());
        QTest::mouseClick(customize, Qt::LeftButton, {}, customize->rect().center());
        ASSERT_FALSE(layout.Customizing());
    }

    // The details of a section customized in the dialog its tab strip's menu
    // opens: B moves the first page down, A hides the last page's tab (with
    // the space key on its item). False when the section has none to customize.
    bool customizeDetails(ModalDriver& driver, QWidget* section, Instance who)
    {
        TWebPageControl* pages = sectionDetails(section);
        // three at least: B's move and A's tab are pages of their own
        if (!pages || !pages->isVisible() || pages->tabCount() < 3)
            return false;
        bool done = false;
        driver.onOther = [&](QWidget* window) {
            auto* dialog = qobject_cast<TfrmPageControlProperties*>(window);
            if (!dialog) {
                dismissWindow(window);
                return;
            }
            auto* list = dialog->findChild<QListWidget*>(QStringLiteral("lbPages"));
            const auto button = [&](const char* text) {
                for (auto* b : dialog->findChildren<QPushButton*>())
                    if (b->text() == TranslateText(QString::fromLatin1(text)))
                        return b;
                return static_cast<QPushButton*>(nullptr);
            };
            if (who == Instance::Nobody) {
                done = true;
                QTest::mouseClick(button("OK"), Qt::LeftButton);
                return;
            }
            int row = 0;
            if (who == Instance::A)
                for (int i = 0; i < list->count(); ++i)
                    if (list->item(i)->checkState() == Qt::Checked)
                        row = i; // the last one shown
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
            if (who == Instance::B)
                QTest::mouseClick(button("Move down"), Qt::LeftButton);
            else
                QTest::keyClick(list, Qt::Key_Space);
            done = true;
            QTest::mouseClick(button("OK"), Qt::LeftButton);
        };
        const bool chosen = usePopupMenu(pages, pages->tabRect(0).center(), [](QMenu* menu) {
            QAction* customize = menuItem(menu, TranslateText(QStringLiteral("Customize")));
            if (customize && customize->isEnabled())
                clickMenuItem(menu, customize);
            else
                closePopupMenu(menu);
        });
        driver.onOther = nullptr;
        return chosen && done;
    }

    // A column of the section's list widened by a drag of its header's right
    // edge: B's the first column shown, A's the second. False when the list
    // shows fewer.
    static bool widenColumn(QWidget* section, Instance who)
    {
        DataGrid* list = sectionList(section);
        if (!list || !list->isVisible())
            return false;
        QHeaderView* header = list->view()->header();
        QList<int> shown;
        for (int v = 0; v < header->count(); ++v)
            if (const int c = header->logicalIndex(v); !header->isSectionHidden(c)
                                                        && header->sectionResizeMode(c) == QHeaderView::Interactive)
                shown << c;
        if (shown.size() < 2)
            return false;
        const int column = shown.at(who == Instance::B ? 0 : 1);
        const int width = header->sectionSize(column);
        const QPoint edge(header->sectionViewportPosition(column) + width - 1, header->height() / 2);
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, edge);
        QTest::mouseMove(header->viewport(), edge + QPoint(20, 0));
        QTest::mouseMove(header->viewport(), edge + QPoint(40, 0));
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, edge + QPoint(40, 0));
        EXPECT_GT(header->sectionSize(column), width) << section->objectName().toStdString();
        return header->sectionSize(column) > width;
    }

    // The user drags every handle of the splitters the section shows that
    // splits two shown widgets, 12 pixels on (back, when the widget after it
    // is as small as it goes). False when none moved.
    static bool dragSplitters(QWidget* section)
    {
        bool dragged = false;
        for (QSplitter* splitter : section->findChildren<QSplitter*>()) {
            if (!splitter->isVisible())
                continue;
            for (int i = 1; i < splitter->count(); ++i) {
                QSplitterHandle* handle = splitter->handle(i);
                if (!handle->isVisible() || !splitter->widget(i - 1)->isVisible() || !splitter->widget(i)->isVisible())
                    continue;
                const QList<int> before = splitter->sizes();
                if (!dragSplitterHandle(splitter, i, 12))
                    dragSplitterHandle(splitter, i, -12);
                dragged = dragged || splitter->sizes() != before;
            }
        }
        return dragged;
    }

    // One run of the program: the store holds `before` at its start and
    // `meanwhile` (another instance's close) once it has started; every
    // section is opened, and, with `who`, each whole state changed by that
    // user; then the program is closed.
    Run runProgram(const SettingsSnapshot& before, const SettingsSnapshot* meanwhile, std::optional<Instance> who)
    {
        storeBelow(root(), before);
        Run run;
        ModalDriver driver(logIn);
        driver.answerShownAgain = true; // the customize dialog is kept for the next time
        driver.onMessage = [](TMessageFormEx& box) {
            // the composer's question: closed without storing the message;
            // the program's: closed
            TWebStyleButton* answer = box.message() == TranslateText(QStringLiteral("msgSaveMailMessage"))
                                          ? box.button(mbNo)
                                          : box.button(mbYes);
            if (answer)
                answer->click();
            return answer != nullptr;
        };
        auto objects = std::make_unique<TProgramObjects>();
        EXPECT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
        if (!frmMain)
            return run;
        // every window read its settings before the other instance closes
        const QStringList sections = sectionOpenerButtons();
        for (const QString& button : sections)
            frmMain->sectionButton(button)->trigger();
        TfrmEmailMessageEdit* composer = openComposer();
        EXPECT_NE(composer, nullptr);
        if (meanwhile)
            storeBelow(root(), *meanwhile);

        if (who) {
            QStringList touched;
            if (*who != Instance::Nobody) {
                hideBarByMenu(*frmMain, *who == Instance::B ? 1 : 0);
                if (composer)
                    hideBarByMenu(*composer, *who == Instance::B ? 1 : 0);
                moveHomeItem(*who);
                touched << QStringLiteral("bars, home");
            }
            for (const QString& button : sections) {
                SCOPED_TRACE(button.toStdString());
                frmMain->sectionButton(button)->trigger();
                QWidget* section = frmMain->CurrentSection();
                if (section && customizeDetails(driver, section, *who))
                    touched << button + QStringLiteral(" details");
                if (section && *who != Instance::Nobody && widenColumn(section, *who))
                    touched << button + QStringLiteral(" list");
                // B also drags the splitters between the section's panels
                if (section && *who == Instance::B && dragSplitters(section))
                    touched << button + QStringLiteral(" splitters");
                // B also folds or opens the panels that keep their own state, by their caption bar
                for (TWebPanel* panel : section ? section->findChildren<TWebPanel*>() : QList<TWebPanel*>())
                    if (*who == Instance::B && panel->storeToRegistry() && panel->isVisible()
                        && !panel->registryPath().isEmpty()) {
                        TWebFlatPanel* bar = panel->captionBar();
                        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(3, bar->height() / 2));
                        touched << button + QStringLiteral(" panel");
                    }
                // B also switches the list's mode with its button
                auto* mode = section ? section->findChild<QAbstractButton*>(QStringLiteral("iMode")) : nullptr;
                if (*who == Instance::B && mode && mode->isVisible() && mode->isEnabled()) {
                    QTest::mouseClick(mode, Qt::LeftButton, {}, mode->rect().center());
                    touched << button + QStringLiteral(" mode");
                }
            }
            std::cout << "changed: " << touched.join(QStringLiteral(", ")).toStdString() << std::endl;
        }

        if (composer) {
            run.barsShown.insert(QStringLiteral("composer"), composer->saveState());
            QPointer<TfrmEmailMessageEdit> closing(composer);
            composer->close();
            EXPECT_TRUE(QTest::qWaitFor([&] { return closing.isNull(); })) << driver.messages.join(u'\n').toStdString();
        }
        run.barsShown.insert(QStringLiteral("main"), frmMain->saveState());
        frmMain->close();
        EXPECT_FALSE(frmMain && frmMain->isVisible()) << driver.messages.join(u'\n').toStdString();
        objects.reset();
        // a hidden tab's mark is in its value's name: kept in its value
        // instead, a tab hidden is its position's value changed
        run.raw = registryBelow(root());
        for (auto s = run.raw.cbegin(); s != run.raw.cend(); ++s) {
            const bool hidden = s.key().endsWith(QLatin1String("-Unvisible"));
            run.stored.insert(hidden ? s.key().chopped(10) : s.key(),
                              {s->kind, hidden ? s->value + QStringLiteral(" (hidden)") : s->value});
        }
        return run;
    }

    // The settings one snapshot holds otherwise than another, by key.
    static QMap<QString, QStringList> changedByKey(const SettingsSnapshot& from, const SettingsSnapshot& to)
    {
        QMap<QString, QStringList> changed;
        const auto note = [&](const QString& setting) { changed[setting.section(u'|', 1, 1)] << setting; };
        for (auto s = to.cbegin(); s != to.cend(); ++s)
            if (from.value(s.key()) != s.value())
                note(s.key());
        for (auto s = from.cbegin(); s != from.cend(); ++s)
            if (!to.contains(s.key()))
                note(s.key());
        return changed;
    }
};

TEST_P(LayoutsMeanwhile, AnArrangementLeftOrChangedElsewhereKeepsTheOtherInstances)
{
    // what the program stores of its first run, then what B makes of it
    const Run first = runProgram({}, nullptr, Instance::Nobody);
    const SettingsSnapshot& initial = first.raw;
    const Run b = runProgram(initial, nullptr, Instance::B);
    const QMap<QString, QStringList> bChanged = changedByKey(first.stored, b.stored);
    std::cout << "B changed: " << QStringList(bChanged.keys()).join(u' ').toStdString() << std::endl;
    const QByteArray mainBarsB = b.barsShown.value(QStringLiteral("main"));
    const QByteArray composerBarsB = b.barsShown.value(QStringLiteral("composer"));
    const auto barsStored = [](const SettingsSnapshot& stored, const QString& window) {
        for (auto s = stored.cbegin(); s != stored.cend(); ++s)
            if (s.key().contains(window) && s.key().endsWith(QLatin1String("|State")))
                return QByteArray::fromHex(s->value.toLatin1());
        return QByteArray();
    };
    ASSERT_EQ(barsStored(b.stored, QStringLiteral("\\MainForm\\")), mainBarsB) << "B's bars stored";
    ASSERT_EQ(barsStored(b.stored, QStringLiteral("\\EmailForm\\")), composerBarsB) << "B's composer bars stored";
    QStringList kinds;
    for (const QString& key : bChanged.keys())
        kinds << key.section(u'\\', -1);
    kinds.removeDuplicates();
    for (const char* kind : {"BarManager28-4", "BarManager27-5", "Items", "Pages", "Columns"})
        EXPECT_TRUE(std::any_of(bChanged.keyBegin(), bChanged.keyEnd(),
                                [&](const QString& key) { return key.contains(QLatin1String(kind)); }))
            << kind << " not among what B changed: " << kinds.join(u' ').toStdString();
    // the sizes B dragged are stored: a section's column, its panels' heights,
    // a frame's column of actions, a panel that keeps its own state
    QStringList names;
    for (const QStringList& settings : bChanged)
        for (const QString& setting : settings)
            names << setting.section(u'|', -1);
    for (const char* name : {"Width", "Height", "pnlActionsAreaWidth", "OpenHeight"})
        EXPECT_TRUE(names.contains(QLatin1String(name)))
            << name << " not among what B changed: " << kinds.join(u' ').toStdString();

    // A, left as it read its settings, keeps all B stored
    {
        SCOPED_TRACE("A untouched");
        const Run a = runProgram(initial, &b.raw, std::nullopt);
        QStringList faults;
        for (const QStringList& settings : bChanged)
            for (const QString& setting : settings)
                if (a.stored.value(setting) != b.stored.value(setting))
                    faults << setting;
        EXPECT_TRUE(faults.isEmpty()) << "written over:\n" << faults.join(u'\n').toStdString();
    }

    // A, changed in other parts, stores its own changes beside B's; the
    // bars are his arrangement whole
    {
        SCOPED_TRACE("A changed");
        const Run alone = runProgram(initial, nullptr, Instance::A);
        const QMap<QString, QStringList> aChanged = changedByKey(first.stored, alone.stored);
        const Run a = runProgram(initial, &b.raw, Instance::A);
        EXPECT_EQ(barsStored(a.stored, QStringLiteral("\\MainForm\\")), a.barsShown.value(QStringLiteral("main")));
        EXPECT_EQ(barsStored(a.stored, QStringLiteral("\\EmailForm\\")), a.barsShown.value(QStringLiteral("composer")));
        EXPECT_NE(a.barsShown.value(QStringLiteral("main")), mainBarsB);
        QStringList faults;
        for (auto key = bChanged.cbegin(); key != bChanged.cend(); ++key) {
            if (key.key().contains(QLatin1String("BarManager")))
                continue;
            // each value B changed and A did not stays as B stored it; one
            // A changed and B did not is A's
            for (const QString& setting : key.value())
                if (!aChanged.value(key.key()).contains(setting) && a.stored.value(setting) != b.stored.value(setting))
                    faults << QStringLiteral("B's written over: ") + setting;
            for (const QString& setting : aChanged.value(key.key()))
                if (!key.value().contains(setting) && a.stored.value(setting) != alone.stored.value(setting))
                    faults << QStringLiteral("A's not stored: ") + setting;
        }
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    }
}

// The interface language is the program's settings beside it: one another
// instance stored while this one ran stays when this one closes, its user
// having chosen none.
TEST_P(LayoutsMeanwhile, TheLanguageAnotherInstanceStoredStaysAtTheClose)
{
    const QString file = applicationFilePath(QStringLiteral("Settings.ini"));
    IniFile(file).writeString(QStringLiteral("Localization"), QStringLiteral("Language"), QStringLiteral("English"));
    ModalDriver driver(logIn);
    driver.onMessage = [](TMessageFormEx& box) {
        if (TWebStyleButton* yes = box.button(mbYes))
            yes->click();
        return box.button(mbYes) != nullptr;
    };
    auto objects = std::make_unique<TProgramObjects>();
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    ASSERT_EQ(Dictionary::instance().language(), Dictionary::English);
    IniFile(file).writeString(QStringLiteral("Localization"), QStringLiteral("Language"), QStringLiteral("Russian"));
    frmMain->close();
    ASSERT_FALSE(frmMain->isVisible()) << driver.messages.join(u'\n').toStdString();
    objects.reset();
    EXPECT_EQ(IniFile(file).readString(QStringLiteral("Localization"), QStringLiteral("Language"), QString()),
              QStringLiteral("Russian"));
}

INSTANTIATE_TEST_SUITE_P(OnANewDatabase, LayoutsMeanwhile, ::testing::Values(int(Dictionary::English)),
                         [](const ::testing::TestParamInfo<int>&) { return std::string("English"); });

} // namespace
} // namespace vcrm::test
