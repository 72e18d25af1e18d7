// Leaving the program with a window that holds unsaved work: the window asks
// once, while the database is still open, and each answer does what it says.
#include "StarterProgram.h"

#include "core/TdmConnection.h"
#include "platform/db/Connection.h"
#include "platform/i18n/TranslateText.h"
#include "platform/report/ReportDesigner.h"
#include "reports/TdmReport.h"
#include "reports/TfmReport.h"
#include "shell/ProgramBody.h"
#include "support/MenuBar.h"

#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>

#include <memory>

namespace vcrm::test {
namespace {

class ExitWithUnsavedWork : public NewDatabase
{
protected:
    QByteArray storedBill()
    {
        QSqlQuery q(m_db.connection().database());
        EXPECT_TRUE(q.exec(QStringLiteral("select Body from cm_Report where Code = 'RPT_SALE_BILL'")) && q.next());
        return q.value(0).toByteArray();
    }
    QString billName()
    {
        QSqlQuery q(m_db.connection().database());
        EXPECT_TRUE(q.exec(QStringLiteral("select Name from cm_Report where Code = 'RPT_SALE_BILL'")) && q.next());
        return q.value(0).toString();
    }
};

// The Bill open in the report designer with a comment typed at its end, then
// the program left: File > Exit chosen with the mouse, or the main window
// closed. Cancel at the designer's question keeps the program, the designer
// with the typing and the database open; the second try's Yes stores the
// template, No leaves the stored one; the question comes once each time, and
// nothing is asked or refused after the program closed.
TEST_P(ExitWithUnsavedWork, TheReportDesignerAsksOnceWhileTheDatabaseIsOpen)
{
    struct Case
    {
        const char* name;
        bool throughMenu; // else the main window's close
        TMsgDlgBtn last;  // the second try's answer
    };
    const Case cases[] = {
        {"File > Exit, Cancel, then Yes", true, mbYes},
        {"the window closed, Cancel, then No", false, mbNo},
        {"File > Exit, Cancel, then No", true, mbNo},
        {"the window closed, Cancel, then Yes", false, mbYes},
    };
    const QString typed = QStringLiteral("<!-- typed before leaving -->");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray before = storedBill();
        QString question;
        QList<TMsgDlgBtn> answers{mbCancel, c.last};
        int asked = 0;
        ModalDriver driver(logIn);
        driver.onMessage = [&](TMessageFormEx& box) {
            TMsgDlgBtn answer = mbYes; // the designer's warning and "really close?"
            if (box.message() == question) {
                ++asked;
                answer = answers.isEmpty() ? mbCancel : answers.takeFirst();
            }
            TWebStyleButton* button = box.button(answer);
            if (!button)
                return false;
            button->click();
            return true;
        };
        auto objects = std::make_unique<TProgramObjects>();
        ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
        question = TranslateText(QStringLiteral("msgReportTemplateChanged"), billName());
        frmMain->sectionButton(QStringLiteral("bReport"))->trigger();
        auto* reports = qobject_cast<TfmReport*>(frmMain->CurrentSection());
        ASSERT_NE(reports, nullptr);
        ASSERT_TRUE(dmReport->cdReport.locate(QStringLiteral("Code"), QStringLiteral("RPT_SALE_BILL")));
        click(*reports, QStringLiteral("DESIGN"));
        ReportDesigner* designer = reports->Designer();
        ASSERT_NE(designer, nullptr) << driver.messages.join(u'\n').toStdString();
        QPointer<QWidget> window = designer->window();
        QPlainTextEdit* editor = designer->editor();
        QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
        QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(editor, typed);
        ASSERT_TRUE(designer->isModified());

        const auto leave = [&] {
            if (c.throughMenu)
                chooseFromMenuBar(frmMain->menuBar(), frmMain->Command(QStringLiteral("mnuExit")));
            else
                frmMain->close();
        };
        leave();
        EXPECT_EQ(asked, 1) << driver.messages.join(u'\n').toStdString();
        EXPECT_TRUE(frmMain->isVisible()) << "Cancel keeps the program";
        ASSERT_FALSE(window.isNull());
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(designer->isModified());
        EXPECT_TRUE(designer->editor()->toPlainText().contains(typed));
        EXPECT_TRUE(dmConnection->ADOConnection().isOpen());
        EXPECT_EQ(storedBill(), before);

        asked = 0;
        leave();
        EXPECT_EQ(asked, 1) << driver.messages.join(u'\n').toStdString();
        EXPECT_FALSE(frmMain->isVisible());
        EXPECT_TRUE(window.isNull() || !window->isVisible());
        if (c.last == mbYes)
            EXPECT_TRUE(storedBill().contains(typed.toUtf8())) << "Yes stored the template";
        else
            EXPECT_EQ(storedBill(), before) << "No left the stored template";
        objects.reset();
        QCoreApplication::processEvents();
        EXPECT_EQ(asked, 1) << "asked again after the program closed";
        for (const QString& message : driver.messages)
            EXPECT_FALSE(message.contains(QStringLiteral("not open"))) << message.toStdString();
        EXPECT_TRUE(driver.messages.filter(QStringLiteral("left open")).isEmpty())
            << driver.messages.join(u'\n').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(InEachLanguage, ExitWithUnsavedWork,
                         ::testing::Values(int(Dictionary::English), int(Dictionary::Russian)),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == Dictionary::Russian ? std::string("Russian") : std::string("English");
                         });

} // namespace
} // namespace vcrm::test
