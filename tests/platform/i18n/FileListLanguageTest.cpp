// The file lists of the program's file dialogs and of the browser behind Qt's
// print dialog, in the Russian interface: sizes counted in the form their
// number wants, dates in the language's form, and no column cut.
#include "platform/i18n/Dictionary.h"
#include "platform/i18n/DictionaryTranslator.h"
#include "platform/i18n/InterfaceLocale.h"
#include "platform/widgets/FileDialogs.h"
#include "support/BuildPaths.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

namespace vcrm::test {
namespace {

// Runs the event loop for up to 20 seconds until the active modal widget is a Dialog; a modal
// widget of another type does not end the wait. On a timeout the test is marked as failed and null
// is returned, so callers have to check the result.
template <typename Dialog>
Dialog* waitForDialog()
{
    Dialog* dialog = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())); },
                                20000));
    return dialog;
}

// What a file dialog's detail list shows: name -> size, type, date; and the
// columns (size, type, date) narrower than what they show.
struct Listing
{
    QHash<QString, QStringList> rows;
    // Holds the headers of the columns, ready for the failure message.
    QStringList cut;
};

// Waits until the dialog lists every one of `names`, reads the list, and cancels the dialog.
Listing readThenCancel(QFileDialog& dialog, const QStringList& names)
{
    Listing listing;
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    EXPECT_NE(view, nullptr);
    if (view) {
        // the detail view, as its button shows it
        if (auto* detail = dialog.findChild<QToolButton*>(QStringLiteral("detailModeButton")))
            QTest::mouseClick(detail, Qt::LeftButton);
        // Serves as the condition of the wait below and is run again until it succeeds, because
        // Qt's file system model fills in its rows after the dialog has opened. Clearing first
        // keeps rows of a half-filled pass out of the result.
        const auto read = [&] {
            listing.rows.clear();
            const QAbstractItemModel* model = view->model();
            for (int row = 0; model && row < model->rowCount(view->rootIndex()); ++row) {
                QStringList shown;
                for (int column = 1; column < 4; ++column)
                    shown << model->index(row, column, view->rootIndex()).data().toString();
                listing.rows.insert(model->index(row, 0, view->rootIndex()).data().toString(), shown);
            }
            return std::all_of(names.cbegin(), names.cend(), [&](const QString& n) { return listing.rows.contains(n); });
        };
        EXPECT_TRUE(QTest::qWaitFor(read, 20000)) << "the dialog lists its folder";
        QCoreApplication::processEvents();
        for (int column = 1; column < 4; ++column) {
            // sizeHintForColumn is public in QAbstractItemView but protected in QTreeView. The
            // cast gives access to it, and the virtual call still runs the tree's own version.
            if (view->header()->sectionSize(column) < static_cast<const QAbstractItemView*>(view)->sizeHintForColumn(column))
                listing.cut << view->model()->headerData(column, Qt::Horizontal).toString();
        }
    }
    // Done even when no view was found, since the code that opened the dialog waits until it
    // closes.
    dialog.reject();
    return listing;
}

class FileListLanguage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Dictionary::instance().load(BuiltDictionary());
        InstallDictionaryTranslator();
        Dictionary::instance().setLanguage(Dictionary::Russian);
        applyInterfaceLocale(Dictionary::Russian);
        for (const auto& [name, size] : kFiles) {
            // Local to the loop, so the file is closed and its bytes are written out before the
            // next one is made.
            QFile f(m_dir.filePath(QLatin1String(name)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(size, 'x'));
        }
        // The folder is in names() but not in kSizes: it must be listed, and its size is not
        // compared.
        ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("Договоры и соглашения с клиентами")));
    }
    // Both settings are shared by the whole process, and tests elsewhere expect to start in
    // English.
    void TearDown() override
    {
        Dictionary::instance().setLanguage(Dictionary::English);
        applyInterfaceLocale(Dictionary::English);
    }
    void expectRussian(const Listing& listing)
    {
        static const QRegularExpression kRussianMoment(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d$"));
        for (const auto& [name, size] : kSizes) {
            SCOPED_TRACE(name);
            // value() gives an empty list for a name that was not listed, so a dialog that never
            // appeared fails on the size below instead of reading past the end.
            const QStringList shown = listing.rows.value(QLatin1String(name));
            ASSERT_EQ(shown.size(), 3);
            EXPECT_EQ(shown.at(0), QString::fromUtf8(size));
            EXPECT_TRUE(kRussianMoment.match(shown.at(2)).hasMatch()) << shown.at(2).toStdString();
        }
        EXPECT_TRUE(listing.cut.isEmpty()) << "cut: " << listing.cut.join(u',').toStdString();
    }
    QStringList names() const
    {
        QStringList all{QStringLiteral("Договоры и соглашения с клиентами")};
        for (const auto& [name, size] : kFiles)
            all << QLatin1String(name);
        return all;
    }

    static constexpr std::pair<const char*, int> kFiles[] = {
        {"one.txt", 1}, {"three.txt", 3}, {"settings.ini", 146}, {"twenty-one.csv", 21}, {"twelve.odt", 12}, {"big.pdf", 15000}};
    // The small sizes go through the Russian plural forms: 1 and 21, then 3, then 12 and 146. For
    // big.pdf 15000 / 1024 is 14.65, shown as 14,6 with a decimal comma; dividing by 1000 would
    // give 15.
    static constexpr std::pair<const char*, const char*> kSizes[] = {
        {"one.txt", "1 байт"}, {"three.txt", "3 байта"}, {"settings.ini", "146 байт"}, {"twenty-one.csv", "21 байт"},
        {"twelve.odt", "12 байт"}, {"big.pdf", "14,6 кБ"}};
    QTemporaryDir m_dir;
};

TEST_F(FileListLanguage, TheProgramsFileDialogCountsBytesInRussianAndCutsNoColumn)
{
    Listing listing;
    // Set before the call because ChooseOpenFile returns once its dialog is closed. The timer
    // fires in the dialog's own event loop, reads the list and cancels.
    QTimer::singleShot(0, [&] {
        if (QFileDialog* dialog = waitForDialog<QFileDialog>())
            listing = readThenCancel(*dialog, names());
    });
    (void)ChooseOpenFile(nullptr, QStringLiteral("Открыть"), m_dir.path(), QStringLiteral("All files (*)"));
    expectRussian(listing);
}

// The print dialog's "..." opens a file dialog Qt makes itself.
TEST_F(FileListLanguage, ThePrintDialogsFileBrowserIsInRussianToo)
{
    Listing listing;
    QString browseCaption;
    QTimer::singleShot(0, [&] {
        QPrintDialog* print = waitForDialog<QPrintDialog>();
        if (!print)
            return;
        auto* box = print->findChild<QLineEdit*>(QStringLiteral("filename"));
        auto* browse = print->findChild<QToolButton*>(QStringLiteral("fileBrowser"));
        if (!box || !browse || !box->isEnabled()) {
            ADD_FAILURE() << "no output file box";
            print->reject();
            return;
        }
        // Ctrl+A selects the path already in the box, so the typed one replaces it. It lies in
        // m_dir, the folder the browser is then expected to list.
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, m_dir.filePath(QStringLiteral("out.pdf")));
        // Set before the click, which does not return while the file browser is open. Once the
        // browser is cancelled, the print dialog is closed as well and exec() below returns.
        QTimer::singleShot(0, [&] {
            if (QFileDialog* files = waitForDialog<QFileDialog>()) {
                browseCaption = files->windowTitle();
                listing = readThenCancel(*files, names());
            }
        });
        QTest::mouseClick(browse, Qt::LeftButton);
        print->reject();
    });
    QPrinter printer;
    // Output to a file has to be chosen before the dialog is made, as the test needs the file name
    // box enabled.
    printer.setOutputFormat(QPrinter::PdfFormat);
    QPrintDialog dialog(&printer);
    dialog.exec();
    EXPECT_EQ(browseCaption, QCoreApplication::translate("QPrintDialog", "Print To File ..."));
    // Without a translation translate() returns the English source, and the comparison above would
    // then hold for an English caption too.
    EXPECT_NE(browseCaption, QStringLiteral("Print To File ...")) << "Qt's own words in Russian";
    expectRussian(listing);
}

} // namespace
} // namespace vcrm::test
