// The save dialogs of the statistics chart and the description editor: the
// types they list are in the interface language, and a name typed without an
// extension is written as the type chosen for it.
#include "framework/addinfo/TfmGraphTemplate.h"
#include "framework/addinfo/TfrmRich.h"

#include "core/CoreDataFixture.h"
#include "core/MessageBoxRecorder.h"
#include "platform/i18n/Dictionary.h"
#include "platform/i18n/TranslateText.h"
#include "platform/richtext/RtfReader.h"
#include "support/BuildPaths.h"
#include "support/FileLocks.h"

#include <QFile>
#include <QImageReader>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace vcrm {
namespace {

// One entry of a save dialog's type list, with the file that choosing it must produce.
struct TypeCase
{
    // Labels the case in failures and also drives the check: in lower case it is the picture
    // format expected, and "RTF" tells the formatted description from the plain one.
    const char* name;
    const char* english; // the type as the list shows it
    const char* russian;
    const char* written; // the file written for the typed name "saved"
};

// Runs its tests once for each interface language; the test parameter is the language as an int.
class SavedFileTypes : public test::CoreDataFixture, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        CoreDataFixture::SetUp();
        Dictionary::instance().load(test::BuiltDictionary());
        // Set before a test creates its windows, so their texts are made in the language under
        // test.
        Dictionary::instance().setLanguage(GetParam());
    }
    void TearDown() override
    {
        // The dictionary is one object for the whole program, so a language left set here would
        // reach the tests that follow.
        Dictionary::instance().setLanguage(Dictionary::English);
        delete SharedRichFrame;
        CoreDataFixture::TearDown();
    }
    // Gives the type as the dialog lists it in the current language. It has to match the list
    // entry exactly to be chosen there.
    QString shown(const TypeCase& c) const
    {
        return QString::fromUtf8(GetParam() == Dictionary::Russian ? c.russian : c.english);
    }
    // Clicks `button` and, in the save dialog it opens, chooses the type of
    // `c` and types the name "saved" in `dir`; the questions afterwards are
    // answered No.
    void saveThrough(QAbstractButton* button, const TypeCase& c, const QTemporaryDir& dir)
    {
        // A failure here leaves only this helper. The calling test goes on and then fails on the
        // file that was not written.
        ASSERT_NE(button, nullptr);
        test::MessageBoxRecorder boxes;
        boxes.answerWith({mbNo}); // "open the exported file?"
        bool typed = false;
        // Must be set before the click: the dialog runs inside mouseClick, and its event loop is
        // what fires the timer. The captured references stay valid because mouseClick returns only
        // after the dialog has closed.
        QTimer::singleShot(0, [&] { typed = test::typeInSaveDialog(dir.filePath(QStringLiteral("saved")), shown(c)); });
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(typed);
        // The name was typed without an extension, and the chosen type must settle the format, so
        // the message about an unknown picture type must not appear.
        for (const QString& text : boxes.texts())
            EXPECT_NE(text, TranslateText(QStringLiteral("msgUnknownPictureType"), dir.filePath(QStringLiteral("saved"))));
    }
};

// Exports the same chart once for each picture type and checks both the name and the format of the
// file.
TEST_P(SavedFileTypes, AChartExportedUnderANameWithoutExtensionIsThePictureTypeChosen)
{
    const TypeCase cases[] = {
        {"JPEG", "JPEG file (*.jpg)", "Файл JPEG (*.jpg)", "saved.jpg"},
        {"PNG", "PNG file (*.png)", "Файл PNG (*.png)", "saved.png"},
        {"BMP", "BMP file (*.bmp)", "Файл BMP (*.bmp)", "saved.bmp"},
    };
    TfmCompanyGraph graph;
    graph.resize(400, 300);
    graph.show();
    graph.RefreshChart();
    auto* exportButton = graph.findChild<QToolButton*>(QStringLiteral("Image1"));
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each type, so a file left by an earlier one cannot satisfy the check.
        QTemporaryDir dir;
        saveThrough(exportButton, c, dir);
        const QString file = dir.filePath(QString::fromLatin1(c.written));
        ASSERT_TRUE(QFile::exists(file)) << QDir(dir.path()).entryList(QDir::Files).join(u' ').toStdString();
        // The extension alone would prove little, so the reader is asked which format it finds:
        // "JPEG" is compared as "jpeg", although the file is called saved.jpg.
        EXPECT_EQ(QImageReader(file).format(), QByteArray(c.name).toLower());
    }
}

// Saves one description as RTF and as text. It is stored as bare text, so the RTF in the first
// file has to be made during the save.
TEST_P(SavedFileTypes, ADescriptionSavedUnderANameWithoutExtensionIsTheTypeChosen)
{
    const TypeCase cases[] = {
        {"RTF", "Rich Text Files (*.rtf)", "Файлы RTF (*.rtf)", "saved.rtf"},
        {"text", "Text Files (*.txt)", "Текстовые файлы (*.txt)", "saved.txt"},
    };
    QSqlQuery q(db().database());
    ASSERT_TRUE(q.exec(QStringLiteral("insert into cm_Company (Name, Description) values ('Acme', 'Важный client')")));
    QWidget sheet;
    ASSERT_TRUE(ShowRichText(&sheet, QStringLiteral("cm_Company"), scalar(QStringLiteral("select max(id) from cm_Company")).toLongLong(), false));
    sheet.show();
    // The button is found through its action's translated text, so the search works in both
    // languages. If nothing matches it stays null, and saveThrough reports that.
    QAbstractButton* save = nullptr;
    for (auto* bar : SharedRichFrame->findChildren<QToolBar*>())
        for (QAction* action : bar->actions())
            if (action->text() == TranslateText(QStringLiteral("&Save")))
                save = qobject_cast<QAbstractButton*>(bar->widgetForAction(action));
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        saveThrough(save, c, dir);
        QFile file(dir.filePath(QString::fromLatin1(c.written)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << QDir(dir.path()).entryList(QDir::Files).join(u' ').toStdString();
        const QByteArray written = file.readAll();
        // Checks both ways: the .rtf file must be RTF, and the .txt file must not be RTF under
        // another name.
        EXPECT_EQ(RtfReader::isRtf(written), QByteArray(c.name) == "RTF");
        // Looks for the Latin word because ASCII letters stand unchanged in both formats, while
        // the Cyrillic ones depend on escapes or encoding.
        EXPECT_TRUE(written.contains("client"));
    }
}

INSTANTIATE_TEST_SUITE_P(InEachLanguage, SavedFileTypes,
                         ::testing::Values(int(Dictionary::English), int(Dictionary::Russian)),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // Names the runs by language instead of by index, so a failure shows
                             // at once which one it belongs to.
                             return info.param == Dictionary::Russian ? std::string("Russian") : std::string("English");
                         });

} // namespace
} // namespace vcrm
