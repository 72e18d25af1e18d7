// Every window the program registers, opened in Russian through the program's
// own start-up and registries: its title, the texts of its widgets, the
// headers of its grids and the items of its menus are Russian texts, never a
// raw key, a field's name or an English text the dictionary translates.
#include "app/ModalDriver.h"
#include "app/StartupRun.h"
#include "MailServers.h"
#include "mail/MailRoutines.h"
#include "mail/TdmEmail.h"
#include "mail/TfrmMailReceiver.h"
#include "forms/IScriptCaller.h"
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
#include "support/ProgramStart.h"
#include "support/TempDatabase.h"
#include "support/TempDir.h"
#include "support/BuildPaths.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPrintPreviewDialog>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScreen>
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
#include <QTreeWidget>
#include <QPointer>

#include <gtest/gtest.h>

#include <functional>

namespace vcrm::test {
namespace {

// Closes a window the start-up opened: a dialog as Cancel does.
void dismiss(QWidget* window)
{
    dismissWindow(window);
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
        ProgramStartSettings settings;
        settings.language = "russian";
        const qint64 adminId = PrepareProgramStart(m_appDir, m_db, m_keyring, settings);
        ASSERT_GT(adminId, 0);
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
    }
    void TearDown() override
    {
        EndProgramStart();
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
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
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

// The values a list shows cut: a value of a name, a code, a number or a
// lookup (not a long text, which the column stops at a readable width) wider
// than its column.
QStringList cutValues(CustomGrid* grid)
{
    QStringList cut;
    const QHeaderView* header = grid->view()->header();
    const QFontMetrics cellFont = grid->view()->fontMetrics();
    const int readable = cellFont.averageCharWidth() * 60 - 10;
    const GridModelBase& model = *grid->gridModel();
    for (int c : grid->visibleColumnsInOrder()) {
        switch (model.columnKind(c)) {
        case ColumnKind::Check:
        case ColumnKind::Memo:
        case ColumnKind::Blob:
        case ColumnKind::Image:
            continue;
        default:
            break;
        }
        if (!grid->column(c).headerImage.isNull())
            continue;
        const int width = header->sectionSize(c) - (c == grid->visibleColumnsInOrder().front() && grid->view()->rootIsDecorated()
                                                        ? grid->view()->indentation()
                                                        : 0);
        for (int row = 0; row < model.sourceRowCount(); ++row) {
            const QString value = model.cellText(row, c);
            const int needed = cellFont.horizontalAdvance(value);
            if (needed <= readable && width < needed + 6) // the cell's margins
                cut << QStringLiteral("%1 \"%2\" in %3 px").arg(grid->columnCaption(c), value).arg(width);
        }
    }
    return cut;
}

// The columns of a list that lie beyond its view: their caption is out of
// sight behind a scroll bar.
QStringList columnsOutOfView(CustomGrid* grid)
{
    QStringList out;
    const QHeaderView* header = grid->view()->header();
    for (int c : grid->visibleColumnsInOrder())
        if (header->sectionPosition(c) + header->sectionSize(c) > grid->view()->viewport()->width())
            out << grid->columnCaption(c);
    return out;
}

// The cells a list shows as stored, not as the language writes a date: the
// stored text of a date kept in a text column ("2026-12-16 18:45:02").
QStringList rawDates(CustomGrid* grid)
{
    QStringList raw;
    static const QRegularExpression kStored(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d"));
    const GridModelBase& model = *grid->gridModel();
    for (int c : grid->visibleColumnsInOrder())
        for (int row = 0; row < model.sourceRowCount(); ++row)
            if (const QString value = model.cellText(row, c); kStored.match(value).hasMatch())
                raw << QStringLiteral("%1 \"%2\"").arg(grid->columnCaption(c), value);
    return raw;
}

// The names of a list's Name column that do not fit it.
QStringList cutNames(CustomGrid* grid)
{
    QStringList cut;
    const int column = grid->columnOfField(QStringLiteral("Name"));
    const std::vector<int> shown = grid->visibleColumnsInOrder();
    if (std::find(shown.cbegin(), shown.cend(), column) == shown.cend())
        return cut;
    const int width = grid->view()->header()->sectionSize(column);
    const GridModelBase& model = *grid->gridModel();
    for (int row = 0; row < model.sourceRowCount(); ++row)
        if (const QString name = model.cellText(row, column);
            width < grid->view()->fontMetrics().horizontalAdvance(name) + 6) // the cell's margins
            cut << QStringLiteral("\"%1\" in %2 px").arg(name).arg(width);
    return cut;
}

// In Russian, on a new installation with a task of today that has its worked
// time, the lists of every section and of the home page show each column's
// caption whole and each date or time whole (a date with its time did not
// fit the width a column starts with), every date in the language's form
// (never the stored text of a date kept in a text column), the names of
// companies and contacts whole; and every section's caption has its picture.
TEST_F(TranslatedWindowsTest, InRussianNoListCutsAColumnCaptionOrADate)
{
    {
        // a company and a contact of long Russian names, created and changed
        QSqlQuery rows(m_db.connection().database());
        ASSERT_TRUE(rows.exec(QStringLiteral("INSERT INTO cm_Company (Name, CreateDate, EditDate) VALUES "
                                             "('АО Казанский завод', '2026-12-16 18:45:02', '2026-12-16 18:45:02')")))
            << rows.lastError().text().toStdString();
        ASSERT_TRUE(rows.exec(QStringLiteral("INSERT INTO cm_Contact (Name, CreateDate, EditDate) VALUES "
                                             "('Иванова Мария Петровна', '2026-12-16 18:45:02', '2026-12-17 09:05:00')")))
            << rows.lastError().text().toStdString();
        ASSERT_TRUE(rows.exec(QStringLiteral("UPDATE cm_Contact SET CreateDate = '2026-12-16 18:45:02', "
                                             "EditDate = '2026-12-17 09:05:00' WHERE CreateDate IS NULL")));
        m_data << QStringLiteral("АО Казанский завод") << QStringLiteral("Иванова Мария Петровна");
        // a product in the base currency, whose Russian name is longer than a column starts
        ASSERT_TRUE(rows.exec(QStringLiteral("INSERT INTO cm_Product (Name, Currency_id, Price) SELECT "
                                             "'Поставка оборудования для склада', min(id), 1584.57 FROM cm_Currency")))
            << rows.lastError().text().toStdString();
        m_data << QStringLiteral("Поставка оборудования для склада");
    }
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

    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    driver.onOther = dismiss;
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    frmMain->resize(1280, 800);
    QStringList looked;
    int datesSeen = 0;
    int namesSeen = 0;
    forEachSection([&](const QString& name, QWidget* section) {
        EXPECT_TRUE(QTest::qWaitFor([section] { return section->isVisible(); }, 20000)) << name.toStdString();
        QCoreApplication::processEvents();
        // the section's picture beside its caption, as on its button
        const QLabel* picture = section->findChild<QLabel*>(QStringLiteral("imgIcon"));
        if (!picture)
            picture = section->findChild<QLabel*>(QStringLiteral("imgCaption"));
        if (picture && picture->isVisibleTo(section)) {
            EXPECT_FALSE(picture->pixmap().isNull()) << name.toStdString() << ": no picture beside the caption";
        }
        for (CustomGrid* grid : section->findChildren<CustomGrid*>()) {
            if (!grid->isVisible())
                continue;
            const QString where = name + u'/' + grid->objectName();
            looked << where;
            EXPECT_TRUE(QTest::qWaitFor([grid] { return cutColumns(grid).isEmpty(); }, 5000))
                << where.toStdString() << ": " << cutColumns(grid).join(QStringLiteral(" | ")).toStdString();
            EXPECT_TRUE(rawDates(grid).isEmpty()) << where.toStdString() << ": "
                                                   << rawDates(grid).join(QStringLiteral(" | ")).toStdString();
            EXPECT_TRUE(QTest::qWaitFor([grid] { return cutValues(grid).isEmpty(); }, 5000))
                << where.toStdString() << ": " << cutValues(grid).join(QStringLiteral(" | ")).toStdString();
            // a home page panel shows its columns side by side, none behind a scroll bar
            if (name == QLatin1String("bHome")) {
                EXPECT_TRUE(QTest::qWaitFor([grid] { return columnsOutOfView(grid).isEmpty(); }, 5000))
                    << where.toStdString() << ": " << columnsOutOfView(grid).join(QStringLiteral(" | ")).toStdString();
            }
            if (name == QLatin1String("bCompany") || name == QLatin1String("bContact")) {
                namesSeen += grid->gridModel()->sourceRowCount();
                EXPECT_TRUE(cutNames(grid).isEmpty())
                    << where.toStdString() << ": " << cutNames(grid).join(QStringLiteral(" | ")).toStdString();
            }
            for (int c : grid->visibleColumnsInOrder())
                if (grid->gridModel()->sourceRowCount() > 0 && grid->gridModel()->cellText(0, c).contains(u':'))
                    ++datesSeen;
        }
    });
    EXPECT_GE(looked.size(), 10) << looked.join(u' ').toStdString();
    // the task's start and end in the home page's list and the tasks list
    EXPECT_GE(datesSeen, 2) << looked.join(u' ').toStdString();
    EXPECT_GE(namesSeen, 3) << "the company, the contact and the administrator";
}

// In Russian, every dictionary window opens wide enough for its list: each
// column's caption and each value whole (the base currency's name, the
// currencies' long captions), unless the window already spans its screen.
TEST_F(TranslatedWindowsTest, InRussianEveryDictionaryShowsItsCaptionsAndValuesWhole)
{
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    QStringList looked;
    QStringList cut;
    QString current;
    driver.onOther = [&](QWidget* window) {
        if (qobject_cast<TdictTemplate*>(window)) {
            QCoreApplication::processEvents();
            const auto spansScreen = [window] {
                return window->frameGeometry().width() >= window->screen()->availableGeometry().width();
            };
            for (CustomGrid* grid : window->findChildren<CustomGrid*>()) {
                if (!grid->isVisible())
                    continue;
                const QString where = current + u'/' + grid->objectName();
                looked << where;
                const auto whole = [grid] { return cutColumns(grid).isEmpty() && cutValues(grid).isEmpty(); };
                if (!QTest::qWaitFor([&] { return whole() || spansScreen(); }, 3000))
                    cut << where + QStringLiteral(": ") + (cutColumns(grid) + cutValues(grid)).join(QStringLiteral(" | "));
            }
        }
        dismiss(window);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    ASSERT_EQ(Dictionary::instance().language(), int(Dictionary::Russian));
    for (int code : RegisteredDictionaries()) {
        const TDictionaryEntry* entry = FindDictionary(code);
        // 48 holds the values of one custom dictionary and is opened from it
        if (!entry || entry->Modeless || code == 48)
            continue;
        current = QStringLiteral("dictionary %1").arg(code);
        try {
            BrowseDictionary(code, false);
        } catch (const std::exception& e) {
            ADD_FAILURE() << current.toStdString() << ": " << e.what();
        }
    }
    Dictionary::instance().setLanguage(Dictionary::English);
    EXPECT_GT(looked.size(), 40) << looked.join(u' ').toStdString();
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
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
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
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
        {"klingon", Dictionary::English, "klingon", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        m_appDir.writeFile(QStringLiteral("Settings.ini"), "[Connection]\nConnectionString=" + m_db.connectionString().toUtf8()
                                                               + "\n[Localization]\nLanguage=" + c.written + "\n");
        Dictionary::instance().setLanguage(Dictionary::English);
        ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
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
    ASSERT_TRUE(dictionary.load(BuiltDictionary()).isEmpty());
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
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    RussianTexts texts(m_data);
    texts.checkComboItems = true;
    QStringList opened;
    // what the file dialog's list shows of a file and a folder: name -> its
    // size, type and modification time, as the list writes them
    QHash<QString, QStringList> listed;
    ASSERT_TRUE(QDir(m_appDir.path()).mkdir(QStringLiteral("Договоры")));
    m_data << QStringLiteral("Договоры");
    driver.onOther = [&](QWidget* window) {
        opened << QString::fromLatin1(window->metaObject()->className()) + u'>' + window->objectName();
        QCoreApplication::processEvents();
        if (auto* files = qobject_cast<QFileDialog*>(window)) {
            auto* view = files->findChild<QTreeView*>(QStringLiteral("treeView"));
            const auto read = [&] {
                listed.clear();
                const QAbstractItemModel* model = view ? view->model() : nullptr;
                for (int row = 0; model && row < model->rowCount(view->rootIndex()); ++row) {
                    QStringList shown;
                    for (int column = 1; column < 4; ++column)
                        shown << model->index(row, column, view->rootIndex()).data().toString();
                    listed.insert(model->index(row, 0, view->rootIndex()).data().toString(), shown);
                }
                return listed.contains(QStringLiteral("Договоры")) && listed.contains(QStringLiteral("Settings.ini"));
            };
            EXPECT_TRUE(QTest::qWaitFor(read, 20000)) << "the dialog lists its folder";
        }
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
    // the list of the file dialog: dates, sizes and types in Russian
    static const QRegularExpression kRussianMoment(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d$"));
    for (const QString& name : {QStringLiteral("Договоры"), QStringLiteral("Settings.ini")}) {
        SCOPED_TRACE(name.toStdString());
        const QStringList shown = listed.value(name);
        ASSERT_EQ(shown.size(), 3);
        EXPECT_TRUE(kRussianMoment.match(shown.at(2)).hasMatch()) << shown.at(2).toStdString();
        texts.check(QStringLiteral("QFileDialog/") + name + QStringLiteral(" (type)"), shown.at(1));
        if (!shown.at(0).isEmpty())
            texts.check(QStringLiteral("QFileDialog/") + name + QStringLiteral(" (size)"), shown.at(0));
    }
    EXPECT_EQ(listed.value(QStringLiteral("Договоры")).value(1), QStringLiteral("Папка"));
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
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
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

// The mail run in Russian, against local servers: the POP3 server cuts its
// second message off, the SMTP server refuses the first of two messages.
// The accounts' rows name their step in Russian, the cut connection is told
// as lost (not as never made), and the sending row keeps its error although
// the second message went.
TEST_F(TranslatedWindowsTest, InRussianTheMailRunTellsItsStepsAndFaultsInRussian)
{
    test::ScriptedServer cutting(QStringLiteral("pop3-drop"));
    test::SmtpSink::Options refusing;
    refusing.refuse = {QStringLiteral("refused@example.net")};
    test::SmtpSink sink(refusing);
    ASSERT_GT(cutting.port(), 0);
    ASSERT_GT(sink.port(), 0);
    QSqlQuery account(m_db.connection().database());
    ASSERT_TRUE(account.exec(QStringLiteral("UPDATE cm_MailAccount SET pop3server = '127.0.0.1', pop3port = %1, "
                                            "pop3security = 2, pop3tls = 0, smtpserver = '127.0.0.1', smtpport = %2, "
                                            "smtpsecurity = 2, smtptls = 0")
                                 .arg(cutting.port())
                                 .arg(sink.port())))
        << account.lastError().text().toStdString();
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    ASSERT_NE(dmEmail, nullptr);
    QSqlQuery q(m_db.connection().database());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT id FROM cm_MailAccount")) && q.next());
    const qint64 accountId = q.value(0).toLongLong();
    dmEmail->SetAccountPassword(accountId, MailPasswordKind::Pop3, QStringLiteral("pop secret"));
    for (const char* to : {"refused@example.net", "taken@example.net"}) {
        q.prepare(QStringLiteral("INSERT INTO cm_MailMessage (group_id, owner_id, mark, messagetype, account_id, "
                                 "messagesubject, content) VALUES (:group, (SELECT id FROM cm_Contact WHERE Name = "
                                 "'Administrator'), 0, :type, :account, :subject, :content)"));
        q.bindValue(QStringLiteral(":group"), dmEmail->GetSystemFolderId(MailGroupOutbox));
        q.bindValue(QStringLiteral(":type"), MessageComposed);
        q.bindValue(QStringLiteral(":account"), accountId);
        q.bindValue(QStringLiteral(":subject"), QString::fromLatin1(to));
        q.bindValue(QStringLiteral(":content"), QByteArray("<html><body><p>Текст</p></body></html>"));
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        QSqlQuery recipient(m_db.connection().database());
        recipient.prepare(QStringLiteral("INSERT INTO cm_MailMessageRecipient (mailmessage_id, recipttype, emailaddress) "
                                         "SELECT max(id), 1, :to FROM cm_MailMessage"));
        recipient.bindValue(QStringLiteral(":to"), QString::fromLatin1(to));
        ASSERT_TRUE(recipient.exec()) << recipient.lastError().text().toStdString();
    }

    StartSendReceive(false, true, true);
    QPointer<TfrmMailReceiver> run = MailReceiverWindow();
    ASSERT_TRUE(run);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !run || run->finished(); }, 60000));
    ASSERT_TRUE(run) << "the errors keep the window open";
    EXPECT_EQ(sink.received(1).size(), 1) << "the second message went";

    RussianTexts texts(m_data);
    QStringList rows;
    for (int i = 0; i < run->Log->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = run->Log->topLevelItem(i);
        rows << row->text(1) + u'|' + row->text(2);
        for (int column : {1, 2})
            texts.check(QStringLiteral("frmMailReceiver/row %1").arg(i), row->text(column));
    }
    const QString all = rows.join(u'\n');
    EXPECT_TRUE(rows.contains(QStringLiteral("admin@example.org (отправка)|") + TranslateText(QStringLiteral("Incorrect recipient address"))))
        << all.toStdString();
    EXPECT_TRUE(std::any_of(rows.cbegin(), rows.cend(), [](const QString& row) {
        return row.startsWith(QStringLiteral("admin@example.org (получение)|"));
    })) << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("Завершено"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("Соединение с сервером потеряно: сервер закрыл соединение"))) << all.toStdString();
    Dictionary::instance().setLanguage(Dictionary::English);
    EXPECT_TRUE(texts.wrong.isEmpty()) << texts.wrong.join(u'\n').toStdString();
    run->btnCancel->click();
}

// The default script of a section in Russian, as the script editor offers
// it: comments in Russian, the date as Russian writes it, no brace closing
// what none opened.
TEST_F(TranslatedWindowsTest, InRussianASectionsDefaultScriptIsRussian)
{
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    frmMain->OpenSection(QStringLiteral("bCompany"));
    auto* section = dynamic_cast<IScriptCaller*>(frmMain->CurrentSection());
    ASSERT_NE(section, nullptr);
    const QString script = section->GetDefaultScript();
    Dictionary::instance().setLanguage(Dictionary::English);
    EXPECT_FALSE(script.contains(u'}')) << script.toStdString();
    static const QRegularExpression kLatinWord(QStringLiteral("[A-Za-z]{3,}"));
    int comments = 0;
    for (const QString& line : script.split(u'\n')) {
        if (!line.startsWith(QLatin1String("//")))
            continue;
        ++comments;
        // the user's name is the data's own
        QString words = line;
        words.remove(QStringLiteral("Administrator"));
        EXPECT_FALSE(kLatinWord.match(words).hasMatch()) << line.toStdString();
    }
    EXPECT_GE(comments, 19);
    static const QRegularExpression kRussianDate(QStringLiteral("\\b\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d\\b"));
    EXPECT_TRUE(kRussianDate.match(script.section(u'\n', 0, 3)).hasMatch()) << script.left(200).toStdString();
}

} // namespace
} // namespace vcrm::test
