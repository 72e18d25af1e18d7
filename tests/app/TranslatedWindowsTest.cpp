// Every window the program registers, opened in Russian through the program's
// own start-up and registries: its title, the texts of its widgets, the
// headers of its grids and the items of its menus are Russian texts, never a
// raw key, a field's name or an English text the dictionary translates.
#include "app/ModalDriver.h"
#include "app/StartupRun.h"
#include "tasks/TfrmReminder.h"
#include "customers/TdictCheckContact.h"
#include "controls/TWebStyleLabel.h"
#include "controls/TWebCaptionButton.h"
#include "app/ProgramModules.h"
#include "core/SectionOpeners.h"
#include "core/ServiceRoutines.h"
#include "core/TStorage.h"
#include "core/registry/MainCommandRegistry.h"
#include "core/PasswordKeyring.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "framework/dictionaries/TdictTemplate.h"
#include "forms/TfrmEditTemplate.h"
#include "platform/grid/CustomGrid.h"
#include "platform/grid/FieldCaption.h"
#include "platform/grid/GridModelBase.h"
#include "platform/i18n/Dictionary.h"
#include "platform/i18n/TranslateText.h"
#include "platform/widgets/FileDialogs.h"
#include "platform/store/IniFile.h"
#include "platform/store/Registry.h"
#include "platform/util/PasswordHash.h"
#include "shell/ProgramBody.h"
#include "shell/TfrmLogin.h"
#include "shell/TfrmMain.h"
#include "core/TfrmProgress.h"
#include "support/FakeKeyring.h"
#include "support/TempDatabase.h"
#include "support/TempDir.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPrintPreviewDialog>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSet>
#include <QStyle>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabBar>
#include <QTest>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QToolBar>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>

namespace vcrm::test {
namespace {

// Closes a window the start-up opened: a dialog as Cancel does.
void dismiss(QWidget* window)
{
    if (auto* dialog = qobject_cast<QDialog*>(window))
        dialog->reject();
    else
        window->close();
}

// Collects the texts of windows that are not Russian: a raw key (a key with
// another English text), a source text with another Russian one, a field's
// name, or a text without a Russian letter that is not its own Russian text.
class RussianTexts
{
public:
    explicit RussianTexts(QSet<QString> data)
        : m_data(std::move(data))
    {
    }

    void check(const QString& where, const QString& shown)
    {
        QString text = shown;
        if (Qt::mightBeRichText(text))
            text = QTextDocumentFragment::fromHtml(text).toPlainText();
        text.remove(u'&');
        text = text.trimmed();
        const Dictionary& dictionary = Dictionary::instance();
        // a text the dictionary gives as its own Russian ("E-mail:") is right as it stands
        if (dictionary.text(text, Dictionary::Russian) == text)
            return;
        if (text.endsWith(QLatin1String("...")))
            text.chop(3);
        if (text.endsWith(u':'))
            text.chop(1);
        text = text.trimmed();
        // numbers, dates, sizes, signs: nothing to translate
        static const QRegularExpression kLetters(QStringLiteral("[A-Za-z\\x{0400}-\\x{04FF}]{2,}"));
        if (!kLetters.match(text).hasMatch() || m_data.contains(text))
            return;
        ++checked;
        const auto english = dictionary.text(text, Dictionary::English);
        const auto russian = dictionary.text(text, Dictionary::Russian);
        if (russian == text)
            return;
        const bool cyrillic = std::any_of(text.cbegin(), text.cend(), [](QChar c) {
            return c.script() == QChar::Script_Cyrillic;
        });
        const bool rawKey = english && *english != text;
        const bool untranslated = russian.has_value();
        const bool english_ = !cyrillic && !isName(text);
        if (rawKey || untranslated || english_ || IsRawFieldName(text)) {
            const QString line = QStringLiteral("%1: \"%2\"").arg(where, text);
            if (!wrong.contains(line))
                wrong << line;
        }
    }

    void walkMenu(QMenu* menu, const QString& path)
    {
        for (QAction* a : menu->actions()) {
            if (a->isSeparator() || !a->isVisible())
                continue;
            const QString here = path + u'/' + (a->objectName().isEmpty() ? a->text() : a->objectName());
            check(here, a->text());
            if (a->menu())
                walkMenu(a->menu(), here);
        }
    }

    // The window's title and every text of its widgets that the window shows
    // (a window not shown yet: the widgets it would show).
    void walk(QWidget* window, const QString& name)
    {
        check(name + QStringLiteral(" (title)"), window->windowTitle());
        const auto shown = [window](QWidget* w) { return w == window || w->isVisibleTo(window); };
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (!shown(w) || (w->window() != window && w->window() != w))
                continue;
            const QString where = name + u'/' + (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                                           : w->objectName());
            const QVariant caption = w->property("Caption");
            if (caption.typeId() == QMetaType::QString)
                check(where, caption.toString());
            if (auto* label = qobject_cast<QLabel*>(w))
                check(where, label->text());
            else if (auto* button = qobject_cast<QAbstractButton*>(w))
                check(where, button->text());
            else if (auto* group = qobject_cast<QGroupBox*>(w))
                check(where, group->title());
            else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
                for (int i = 0; i < tabs->count(); ++i)
                    if (tabs->isTabVisible(i))
                        check(where, tabs->tabText(i));
            } else if (auto* combo = qobject_cast<QComboBox*>(w); combo && checkComboItems && !combo->isEditable()) {
                for (int i = 0; i < combo->count(); ++i)
                    check(where, combo->itemText(i));
            } else if (auto* edit = qobject_cast<QLineEdit*>(w))
                check(where + QStringLiteral(" (placeholder)"), edit->placeholderText());
            else if (auto* header = qobject_cast<QHeaderView*>(w)) {
                if (header->orientation() == Qt::Horizontal && header->model())
                    for (int i = 0; i < header->count(); ++i)
                        if (!header->isSectionHidden(i)) {
                            const QString text = header->model()->headerData(i, Qt::Horizontal).toString();
                            check(where, text);
                            // a column's caption is no box's label
                            if (text.trimmed().endsWith(u':'))
                                wrong << QStringLiteral("%1: \"%2\" (a header ending in a colon)").arg(where, text);
                        }
            } else if (auto* bar = qobject_cast<QToolBar*>(w)) {
                for (QAction* a : bar->actions())
                    if (!a->isSeparator() && a->isVisible())
                        check(where + u'/' + a->objectName(), a->text());
            } else if (auto* menuBar = qobject_cast<QMenuBar*>(w)) {
                for (QAction* a : menuBar->actions())
                    if (a->menu())
                        walkMenu(a->menu(), where);
            }
        }
    }

    QStringList wrong;
    int checked = 0;
    bool checkComboItems = false; // the fixed choices of a list box (Qt's own dialogs)

private:
    // Names are the same in every language: abbreviations ("SMTP", "POP3"),
    // addresses, paths and the names the test gave its data.
    bool isName(const QString& text) const
    {
        static const QRegularExpression kAddress(QStringLiteral("^\\S+(@|://)\\S+$|^[/~]\\S*$"));
        if (kAddress.match(text).hasMatch())
            return true;
        static const QRegularExpression kWords(QStringLiteral("[\\p{L}\\d]+"));
        bool any = false;
        for (auto it = kWords.globalMatch(text); it.hasNext();) {
            const QString word = it.next().captured();
            const bool abbreviation = word.size() > 1 && word == word.toUpper();
            if (!abbreviation && !m_data.contains(word) && !word.front().isDigit())
                return false;
            any = true;
        }
        return any;
    }


    QSet<QString> m_data;
};

class TranslatedWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QGuiApplication::setQuitOnLastWindowClosed(false);
        RegisterProgramModules();
        QFile::copy(QStringLiteral(VCRM_DICTIONARY), m_appDir.filePath(QStringLiteral("VantorellCRM.mld")));
        m_appDir.writeFile(QStringLiteral("Settings.ini"),
                           "[Connection]\nConnectionString=" + m_db.connectionString().toUtf8()
                               + "\n[Localization]\nLanguage=russian\n");
        QSqlQuery insert(m_db.connection().database());
        insert.prepare(QStringLiteral("INSERT INTO cm_Contact (Name, isWorker, IsAdmin, Passwd) VALUES "
                                      "('Administrator', 1, 2, :p)"));
        insert.bindValue(QStringLiteral(":p"), hashPassword(QStringLiteral("first-run secret"), 1000));
        ASSERT_TRUE(insert.exec());
        QSqlQuery id(m_db.connection().database());
        ASSERT_TRUE(id.exec(QStringLiteral("SELECT id FROM cm_Contact WHERE Name = 'Administrator'")) && id.next());
        const qint64 adminId = id.value(0).toLongLong();
        // a default mail account: the composer opens on it
        QSqlQuery account(m_db.connection().database());
        account.prepare(QStringLiteral("INSERT INTO cm_MailAccount (Contact_id, address, sendername, pop3server, "
                                       "pop3username, pop3port, smtpserver, smtpport, isdefault) "
                                       "VALUES (?, 'admin@example.org', 'Admin', 'pop.example.org', 'admin', 110, "
                                       "'smtp.example.org', 25, 1)"));
        account.addBindValue(adminId);
        ASSERT_TRUE(account.exec());
        // the names the database holds (the new database's states, types,
        // groups) are data, shown in the language the database was made in
        const QSqlDatabase database = m_db.connection().database();
        for (const QString& table : database.tables()) {
            if (database.record(table).indexOf(QStringLiteral("Name")) < 0)
                continue;
            QSqlQuery names(database);
            if (names.exec(QStringLiteral("SELECT Name FROM %1").arg(table)))
                while (names.next())
                    if (!names.value(0).toString().isEmpty())
                        m_data << names.value(0).toString();
        }
        SharedRegistry().deleteKey(TStorage::defaultRoot() + QStringLiteral("\\LoginForm"));
        SetLoginKeyring(&m_keyring);
    }
    void TearDown() override
    {
        SetLoginKeyring(nullptr);
        Dictionary::instance().setLanguage(Dictionary::English);
    }

    bool runStartup() { return RunProgramStartup(120000); }

    // Opens every section the main window has a button for, in turn, and
    // hands each to visit while it is the current one.
    static void forEachSection(const std::function<void(const QString& name, QWidget* section)>& visit)
    {
        for (const TSectionButtonInfo& button : SectionButtons()) {
            const QString name = QString::fromLatin1(button.name);
            if (!FindSectionOpener(name))
                continue;
            frmMain->OpenSection(name);
            QWidget* section = frmMain->CurrentSection();
            if (section && frmMain->CurrentSectionButton() == name)
                visit(name, section);
        }
    }

    TempAppDir m_appDir;
    TempDatabase m_db;
    QSet<QString> m_data{QStringLiteral("Administrator"), QStringLiteral("Admin"), QStringLiteral("Vantorell CRM")};
    FakeKeyring m_keyring;
};

// The longer Russian captions of a section's left column (its title, the
// panels' titles, the action and report links) are shown whole on a new
// installation: the column is as wide as they need.
TEST_F(TranslatedWindowsTest, InRussianNoSectionCutsACaptionOfItsLeftColumn)
{
    ModalDriver driver([](TfrmLogin& login) {
        login.edtPassword()->setText(QStringLiteral("first-run secret"));
        login.btnOK()->click();
    });
    driver.onOther = dismiss;
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    frmMain->resize(1280, 800);
    // the captions drawn past the column's right edge (or past the box that
    // scrolls them)
    const auto cutCaptions = [](QWidget* column) {
        QStringList cut;
        for (QWidget* w : column->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(column))
                continue;
            QString text;
            if (auto* link = qobject_cast<TWebCaptionButton*>(w))
                text = link->caption();
            else if (auto* label = qobject_cast<QLabel*>(w); label && !label->wordWrap())
                text = label->text();
            if (text.trimmed().isEmpty())
                continue;
            int limit = column->width();
            for (QWidget* p = w->parentWidget(); p && p != column; p = p->parentWidget())
                if (auto* box = qobject_cast<QScrollArea*>(p))
                    limit = std::min(limit, box->viewport()->mapTo(column, QPoint(box->viewport()->width(), 0)).x());
            if (w->mapTo(column, QPoint(w->sizeHint().width(), 0)).x() > limit)
                cut << text;
        }
        return cut;
    };
    int looked = 0;
    forEachSection([&](const QString& name, QWidget* section) {
        QWidget* column = section->findChild<QWidget*>(QStringLiteral("pnlActionsArea"));
        if (!column)
            column = section->findChild<QWidget*>(QStringLiteral("pnlLeft"));
        if (!column)
            return;
        ++looked;
        EXPECT_TRUE(QTest::qWaitFor([&] { return column->isVisible() && cutCaptions(column).isEmpty(); }, 10000))
            << name.toStdString() << ": " << cutCaptions(column).join(QStringLiteral(" | ")).toStdString();
    });
    EXPECT_GE(looked, 10);
}

// The captions and date or time values a list shows cut: a header section
// narrower than its caption, or a date or time column narrower than a value
// of one of its rows.
QStringList cutColumns(CustomGrid* grid)
{
    QStringList cut;
    const QHeaderView* header = grid->view()->header();
    const int headerMargins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const QFontMetrics cellFont = grid->view()->fontMetrics();
    const GridModelBase& model = *grid->gridModel();
    for (int c : grid->visibleColumnsInOrder()) {
        const int width = header->sectionSize(c);
        const QString caption = grid->columnCaption(c);
        // a picture column shows a picture in its header, its caption as the tooltip
        const bool captionShown = grid->column(c).headerImage.isNull();
        if (captionShown && width < header->fontMetrics().horizontalAdvance(caption) + headerMargins)
            cut << QStringLiteral("caption \"%1\" in %2 px").arg(caption).arg(width);
        // a date, with or without its time, whatever the column's kind
        static const QRegularExpression kDate(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4}( \\d\\d:\\d\\d(:\\d\\d)?)?$"));
        for (int row = 0; row < model.sourceRowCount(); ++row) {
            const QString value = model.cellText(row, c);
            if (kDate.match(value).hasMatch() && width < cellFont.horizontalAdvance(value) + 6) // the cell's margins
                cut << QStringLiteral("%1 \"%2\" in %3 px").arg(caption, value).arg(width);
        }
    }
    return cut;
}

// In Russian, on a new installation with a task of today that has its worked
// time, the lists of every section and of the home page show each column's
// caption whole and each date or time whole (a date with its time did not
// fit the width a column starts with).
TEST_F(TranslatedWindowsTest, InRussianNoListCutsAColumnCaptionOrADate)
{
    QSqlQuery type(m_db.connection().database());
    if (!type.exec(QStringLiteral("SELECT min(id) FROM cm_TaskType")) || !type.next() || type.value(0).isNull()) {
        ASSERT_TRUE(type.exec(QStringLiteral("INSERT INTO cm_TaskType (Name) VALUES ('Звонок')")));
        ASSERT_TRUE(type.exec(QStringLiteral("SELECT min(id) FROM cm_TaskType")) && type.next());
    }
    const qint64 typeId = type.value(0).toLongLong();
    QSqlQuery task(m_db.connection().database());
    task.prepare(QStringLiteral(
        "INSERT INTO cm_Task (Name, Type_id, TaskState_ID, Manager_ID, StartDateTime, EndDateTime, RealWork, "
        "DonePercent, isTask) VALUES ('Позвонить клиенту', :type, (SELECT min(id) FROM cm_TaskState WHERE isStart = 1), "
        "(SELECT id FROM cm_Contact WHERE Name = 'Administrator'), :start, :end, 135, 50, 1)"));
    task.bindValue(QStringLiteral(":type"), typeId);
    const QDate today = QDate::currentDate();
    task.bindValue(QStringLiteral(":start"), QDateTime(today, QTime(18, 0)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    task.bindValue(QStringLiteral(":end"), QDateTime(today, QTime(23, 58)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    ASSERT_TRUE(task.exec()) << task.lastError().text().toStdString();
    m_data << QStringLiteral("Позвонить клиенту");

    ModalDriver driver([](TfrmLogin& login) {
        login.edtPassword()->setText(QStringLiteral("first-run secret"));
        login.btnOK()->click();
    });
    driver.onOther = dismiss;
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    frmMain->resize(1280, 800);
    QStringList looked;
    int datesSeen = 0;
    forEachSection([&](const QString& name, QWidget* section) {
        EXPECT_TRUE(QTest::qWaitFor([section] { return section->isVisible(); }, 20000)) << name.toStdString();
        QCoreApplication::processEvents();
        for (CustomGrid* grid : section->findChildren<CustomGrid*>()) {
            if (!grid->isVisible())
                continue;
            const QString where = name + u'/' + grid->objectName();
            looked << where;
            EXPECT_TRUE(QTest::qWaitFor([grid] { return cutColumns(grid).isEmpty(); }, 5000))
                << where.toStdString() << ": " << cutColumns(grid).join(QStringLiteral(" | ")).toStdString();
            for (int c : grid->visibleColumnsInOrder())
                if (grid->gridModel()->sourceRowCount() > 0 && grid->gridModel()->cellText(0, c).contains(u':'))
                    ++datesSeen;
        }
    });
    EXPECT_GE(looked.size(), 10) << looked.join(u' ').toStdString();
    // the task's start and end in the home page's list and the tasks list
    EXPECT_GE(datesSeen, 2) << looked.join(u' ').toStdString();
}

// What a small window shows cut or on top of something else: a button
// narrower than its caption, out of the window or over another button, a
// title that does not fit its label.
QStringList cutOrOverlapping(QWidget* window)
{
    QStringList wrong;
    QList<QPair<QRect, QString>> buttons;
    for (auto* button : window->findChildren<TWebCaptionButton*>()) {
        if (!button->isVisibleTo(window) || qobject_cast<TWebStyleLabel*>(button))
            continue;
        const QRect at(button->mapTo(window, QPoint(0, 0)), button->size());
        const QString name = button->caption();
        if (button->width() < button->sizeHint().width())
            wrong << QStringLiteral("cut: ") + name;
        if (!window->rect().contains(at))
            wrong << QStringLiteral("outside: ") + name;
        for (const auto& [other, otherName] : std::as_const(buttons))
            if (other.intersects(at))
                wrong << QStringLiteral("over each other: %1, %2").arg(otherName, name);
        buttons << qMakePair(at, name);
    }
    for (auto* label : window->findChildren<QLabel*>(QStringLiteral("lblTitle"))) {
        if (!label->isVisibleTo(window) || label->text().isEmpty())
            continue;
        const QRect inside = label->contentsRect();
        const bool fits = label->wordWrap() ? label->heightForWidth(inside.width()) <= inside.height()
                                            : label->sizeHint().width() <= label->width();
        if (!fits)
            wrong << QStringLiteral("title cut: ") + label->text();
    }
    return wrong;
}

// The contact duplicate list, the reminder and the measures of the ABC
// analysis, in Russian at their own size: every button whole and apart, the
// title whole.
TEST_F(TranslatedWindowsTest, InRussianTheSmallWindowsShowTheirButtonsAndTitlesWhole)
{
    ModalDriver driver([](TfrmLogin& login) {
        login.edtPassword()->setText(QStringLiteral("first-run secret"));
        login.btnOK()->click();
    });
    QStringList looked;
    driver.onOther = [&](QWidget* window) {
        looked << window->objectName();
        QCoreApplication::processEvents();
        EXPECT_TRUE(QTest::qWaitFor([&] { return cutOrOverlapping(window).isEmpty(); }, 5000))
            << window->objectName().toStdString() << ": "
            << cutOrOverlapping(window).join(QStringLiteral(" | ")).toStdString();
        dismiss(window);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();

    std::unique_ptr<QWidget> windows[] = {std::make_unique<TdictCheckContact>(), std::make_unique<TfrmReminder>()};
    for (const auto& window : windows) {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return cutOrOverlapping(window.get()).isEmpty(); }, 5000))
            << window->objectName().toStdString() << ": "
            << cutOrOverlapping(window.get()).join(QStringLiteral(" | ")).toStdString();
        window->close();
    }
    BrowseDictionary(67, false);
    EXPECT_TRUE(looked.contains(QStringLiteral("dictABCMeasure"))) << looked.join(u' ').toStdString();
}

// The program started with each spelling of [Localization] Language: the
// codes and the names in any letter case choose the language and stay as the
// user wrote them when the program ends; a value that names no language is
// told at start-up and leaves the interface in English.
TEST_F(TranslatedWindowsTest, TheProgramStartsInTheLanguageOfEverySpellingOfTheSetting)
{
    struct Case { const char* written; int language; const char* saved; bool told; };
    const Case cases[] = {
        {"ru", Dictionary::Russian, "ru", false},
        {"Russian", Dictionary::Russian, "Russian", false},
        {"en", Dictionary::English, "en", false},
        {"english", Dictionary::English, "english", false},
        {"klingon", Dictionary::English, "english", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        m_appDir.writeFile(QStringLiteral("Settings.ini"), "[Connection]\nConnectionString=" + m_db.connectionString().toUtf8()
                                                               + "\n[Localization]\nLanguage=" + c.written + "\n");
        Dictionary::instance().setLanguage(Dictionary::English);
        ModalDriver driver([](TfrmLogin& login) {
            login.edtPassword()->setText(QStringLiteral("first-run secret"));
            login.btnOK()->click();
        });
        TProgramObjects objects;
        ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
        EXPECT_EQ(Dictionary::instance().language(), c.language);
        EXPECT_EQ(frmMain->findChild<QToolBar*>(QStringLiteral("mnuPart"))->windowTitle(),
                  Dictionary::instance().text(QStringLiteral("Sections"), c.language).value_or(QStringLiteral("Sections")));
        const bool told = std::any_of(driver.messages.cbegin(), driver.messages.cend(), [&](const QString& m) {
            return m.contains(QLatin1String(c.written)) && m.contains(QLatin1String("Settings.ini"));
        });
        EXPECT_EQ(told, c.told) << driver.messages.join(u'\n').toStdString();
        EXPECT_TRUE(frmMain->close()); // the confirmation is answered Yes
        EXPECT_EQ(IniFile(m_appDir.filePath(QStringLiteral("Settings.ini")))
                      .readString(QStringLiteral("Localization"), QStringLiteral("Language"), QString()),
                  QString::fromLatin1(c.saved));
    }
}

// The titles and questions of Add, Edit, Copy and Delete that every
// dictionary the program registers builds from its keys ("msgAdd" + "Country")
// are in the dictionary in both languages: no raw key reaches the screen.
TEST(DictionaryCaptions, EveryRegisteredDictionaryHasItsAddEditCopyAndDeleteTexts)
{
    Dictionary dictionary;
    ASSERT_TRUE(dictionary.load(QStringLiteral(VCRM_DICTIONARY)).isEmpty());
    RegisterProgramModules();
    RegisterStandardDictionaries();
    QStringList missing;
    int checked = 0;
    for (int code : RegisteredDictionaries()) {
        const TDictionaryEntry* entry = FindDictionary(code);
        if (!entry || entry->Keys.isEmpty())
            continue;
        for (const char* prefix : {"msgAdd", "msgEdit", "msgCopy", "msgDel"}) {
            const QString key = QString::fromLatin1(prefix) + entry->Keys;
            ++checked;
            for (int language : {int(Dictionary::English), int(Dictionary::Russian)})
                if (!dictionary.text(key, language))
                    missing << QStringLiteral("%1 (dictionary %2, %3)")
                                   .arg(key)
                                   .arg(code)
                                   .arg(language == Dictionary::English ? QStringLiteral("English") : QStringLiteral("Russian"));
        }
    }
    EXPECT_GT(checked, 100);
    EXPECT_TRUE(missing.isEmpty()) << missing.size() << " texts missing:\n" << missing.join(u'\n').toStdString();
}

// Qt's own windows in the Russian interface: the program's file dialog, and
// a dictionary's print preview with the print dialog it opens, reached with
// the mouse; and the title of a dictionary's Add dialog opened by its button.
TEST_F(TranslatedWindowsTest, InRussianQtsOwnDialogsAndTheDictionaryDialogsAreRussian)
{
    ModalDriver driver([](TfrmLogin& login) {
        login.edtPassword()->setText(QStringLiteral("first-run secret"));
        login.btnOK()->click();
    });
    RussianTexts texts(m_data);
    texts.checkComboItems = true;
    QStringList opened;
    driver.onOther = [&](QWidget* window) {
        opened << QString::fromLatin1(window->metaObject()->className()) + u'>' + window->objectName();
        QCoreApplication::processEvents();
        texts.walk(window, opened.constLast());
        if (auto* dictionary = qobject_cast<TdictTemplate*>(window)) {
            // Add opens the edit dialog (walked when it comes up), then Print the preview
            for (const char* button : {"btnNew", "btnPrint"}) {
                auto* widget = dictionary->findChild<QWidget*>(QLatin1String(button));
                if (widget && widget->isVisible() && widget->isEnabled())
                    QTest::mouseClick(widget, Qt::LeftButton);
            }
        } else if (auto* preview = qobject_cast<QPrintPreviewDialog*>(window)) {
            // the preview's Print button opens Qt's print dialog
            for (QToolBar* bar : preview->findChildren<QToolBar*>())
                for (QAction* action : bar->actions())
                    if (action->text() == QCoreApplication::translate("QPrintPreviewDialog", "Print")) {
                        if (QWidget* button = bar->widgetForAction(action); button && action->isEnabled()) {
                            QTest::mouseClick(button, Qt::LeftButton);
                            break;
                        }
                    }
        }
        dismiss(window);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    ASSERT_EQ(Dictionary::instance().language(), int(Dictionary::Russian));

    (void)ChooseOpenFile(frmMain, TranslateText(QStringLiteral("Select file")), m_appDir.path(),
                         AnyOrOfficeFilesFilter());
    BrowseDictionary(67, false); // the ABC measures, one of the lists whose titles were raw keys

    Dictionary::instance().setLanguage(Dictionary::English);
    const auto openedAny = [&](const char* className) {
        return std::any_of(opened.cbegin(), opened.cend(), [&](const QString& o) { return o.startsWith(QLatin1String(className)); });
    };
    EXPECT_TRUE(openedAny("QFileDialog")) << opened.join(u' ').toStdString();
    EXPECT_TRUE(openedAny("QPrintPreviewDialog")) << opened.join(u' ').toStdString();
    EXPECT_TRUE(openedAny("QPrintDialog")) << opened.join(u' ').toStdString();
    EXPECT_TRUE(std::any_of(opened.cbegin(), opened.cend(), [](const QString& o) { return o.contains(QLatin1String("ABCMeasureEdit")); }))
        << opened.join(u' ').toStdString();
    EXPECT_GT(texts.checked, 40);
    EXPECT_TRUE(texts.wrong.isEmpty()) << texts.wrong.size() << " texts are not Russian:\n"
                                       << texts.wrong.join(u'\n').toStdString();
}

TEST_F(TranslatedWindowsTest, InRussianEveryRegisteredWindowShowsRussianTexts)
{
    ModalDriver driver([](TfrmLogin& login) {
        login.edtPassword()->setText(QStringLiteral("first-run secret"));
        login.btnOK()->click();
    });
    // the data the windows show: the user, the program's name
    RussianTexts texts(m_data);
    QStringList opened;
    QString current;
    driver.onOther = [&](QWidget* window) {
        const QString name = current + u'>' + window->objectName();
        opened << name;
        texts.walk(window, name);
        dismiss(window);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    ASSERT_EQ(Dictionary::instance().language(), int(Dictionary::Russian));

    // the main window, its menus and every section
    texts.walk(frmMain, QStringLiteral("frmMain"));
    for (const TSectionButtonInfo& button : SectionButtons()) {
        const QString name = QString::fromLatin1(button.name);
        if (!FindSectionOpener(name))
            continue;
        current = name;
        frmMain->OpenSection(name);
        QWidget* section = frmMain->CurrentSection();
        if (section && frmMain->CurrentSectionButton() == name) {
            // the pages are made when first shown
            EXPECT_TRUE(QTest::qWaitFor([section] { return section->isVisible(); }, 20000)) << name.toStdString();
            QCoreApplication::processEvents();
            texts.walk(frmMain, name);
        }
    }

    // every dictionary with its edit dialog
    for (int code : RegisteredDictionaries()) {
        const TDictionaryEntry* entry = FindDictionary(code);
        // 48 holds the values of one custom dictionary and is opened from it
        if (!entry || entry->Modeless || code == 48)
            continue;
        current = QStringLiteral("dictionary %1").arg(code);
        try {
            BrowseDictionary(code, false);
            if (TfrmEditTemplate* edit = DictionaryEditForm(code))
                texts.walk(edit, current + u'>' + edit->objectName());
            // the titles of its Add, Edit and Copy dialogs and its delete question
            if (const TdictTemplate* window = DictionaryWindow(code))
                for (const QString& caption : {window->AddCaption, window->EditCaption, window->CopyCaption, window->DeleteText})
                    texts.check(current + QStringLiteral(" (dialog title or question)"), caption);
        } catch (const std::exception& e) {
            ADD_FAILURE() << current.toStdString() << ": " << e.what();
        }
    }

    // the commands that open a window of their own
    const char* const commands[] = {"Create Company", "Create Contact", "Create Task", "Create Opportunity",
                                    "Create Campaign", "Create Document", "Create E-Mail", "mnuDublicate"};
    for (const char* command : commands) {
        const std::function<void()> run = FindMainCommand(QString::fromLatin1(command));
        if (!run)
            continue;
        current = QString::fromLatin1(command);
        const qsizetype before = opened.size();
        run();
        // a modal window was walked by the driver; a window of its own is walked here
        const auto ownWindow = [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible() && top != frmMain && !top->inherits("QDialog") && top->windowType() == Qt::Window)
                    return top;
            return static_cast<QWidget*>(nullptr);
        };
        if (opened.size() == before && QTest::qWaitFor([&] { return ownWindow() != nullptr; }, 20000)) {
            QWidget* top = ownWindow();
            QCoreApplication::processEvents();
            opened << current + u'>' + top->objectName();
            texts.walk(top, current + u'>' + top->objectName());
            top->close();
        }
        EXPECT_GT(opened.size(), before) << "no window from " << command;
    }

    Dictionary::instance().setLanguage(Dictionary::English);
    EXPECT_GT(opened.size(), 40) << opened.join(u'\n').toStdString();
    EXPECT_GT(texts.checked, 1000);
    EXPECT_TRUE(texts.wrong.isEmpty()) << texts.wrong.size() << " texts are not Russian:\n"
                                       << texts.wrong.join(u'\n').toStdString();
}

} // namespace
} // namespace vcrm::test
