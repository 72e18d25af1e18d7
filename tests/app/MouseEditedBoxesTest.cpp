// Every section's edit dialog, every detail page's and every dictionary's,
// opened with the mouse on a record its window lists: a text the user pastes
// into a box with the mouse alone is his own as much as a typed one. Each
// text box is given its own text by the box's menu, then each gets a word
// pasted and a letter typed at its end; every box's field holds what was
// given to it, whatever was given to the others after it (a box that follows
// another while the user has not given it a text of his own stops following
// at the paste).
#include "ProgramWalk.h"
#include "StarterProgram.h"

#include "controls/TWebStyleButton.h"
#include "forms/TfrmEditTemplate.h"
#include "framework/dictionaries/TdictTemplate.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/bindings/FieldBinding.h"
#include "platform/data/bindings/LineEditBinding.h"
#include "support/PopupMenus.h"

#include <QLineEdit>
#include <QPointer>

#include <iostream>

namespace vcrm::test {
namespace {

// The boxes of a dialog a user writes free text into: shown, open to input,
// bound to a text field, without a mask or a validator that would take the
// text apart, and long enough for the walk's texts.
constexpr int kLongestText = 16; // "Pasted 99 again!"
QList<QLineEdit*> freeTextBoxes(QWidget& dialog)
{
    QList<QLineEdit*> boxes;
    for (QLineEdit* box : dialog.findChildren<QLineEdit*>()) {
        const FieldBinding* binding = FieldBinding::of(box);
        const Field* field = binding ? binding->field() : nullptr;
        if (field && field->dataType() == FieldType::String && box->isVisible() && box->isEnabled()
            && !box->isReadOnly() && box->inputMask().isEmpty() && TakesAnyText(box)
            && BoxMaxCharacters(box) >= kLongestText)
            boxes << box;
    }
    return boxes;
}

class MouseEditedBoxes : public WalkedProgram
{
protected:
    // The boxes of an edit dialog given their texts with the mouse, then
    // typed into, checked in its record before the dialog is cancelled;
    // what differs goes into `faults`.
    static void pasteThenType(TfrmEditTemplate& dialog, const QString& where, QStringList& faults, int& walked)
    {
        const QList<QLineEdit*> boxes = freeTextBoxes(dialog);
        QStringList wanted;
        const auto check = [&](const char* after) {
            for (int i = 0; i < boxes.size(); ++i) {
                const Field* field = FieldBinding::of(boxes[i])->field();
                const QString held = field ? field->asString() : QString();
                if (held != wanted[i])
                    faults << QStringLiteral("%1: after %2, %3 holds \"%4\", given \"%5\"")
                                  .arg(where, QLatin1String(after), boxes[i]->objectName(), held, wanted[i]);
            }
        };
        // each box shows its field whole, also a text longer than its size
        for (QLineEdit* box : boxes)
            if (const Field* field = FieldBinding::of(box)->field(); field && box->text() != field->asString())
                faults << QStringLiteral("%1: %2 shows \"%3\" of \"%4\"")
                              .arg(where, box->objectName(), box->text(), field->asString());
        // each box's text replaced, then a word added at its end: a box
        // pasted into before another is pasted into again
        for (int i = 0; i < boxes.size(); ++i) {
            wanted << QStringLiteral("Pasted %1").arg(i);
            if (!pasteWithTheMouse(boxes[i], wanted[i])) {
                faults << where + QStringLiteral(": no paste in ") + boxes[i]->objectName();
                return;
            }
        }
        for (int i = 0; i < boxes.size(); ++i) {
            wanted[i] += QStringLiteral(" again");
            pasteWithTheMouse(boxes[i], QStringLiteral(" again"), QPoint(boxes[i]->width() - 4, boxes[i]->height() / 2));
        }
        check("pasting");
        for (int i = 0; i < boxes.size(); ++i) {
            QTest::mouseClick(boxes[i], Qt::LeftButton, {}, QPoint(boxes[i]->width() - 4, boxes[i]->height() / 2));
            QTest::keyClicks(boxes[i], QStringLiteral("!"));
            wanted[i] += u'!';
        }
        check("typing");
        walked += boxes.isEmpty() ? 0 : 1;
    }
};

TEST_P(MouseEditedBoxes, ATextPastedWithTheMouseIsKeptWhateverIsTypedElsewhere)
{
    addEditedRecords();
    // texts the cards keep in step with the name while they are equal
    exec(QStringLiteral("update cm_Company set FullName = Name"));
    exec(QStringLiteral("update cm_Contact set Dear = Name"));
    // the file database keeps a text longer than its column declares, as an
    // older version or an import may have written it
    if (!m_db.connection().dialect().isServer())
        exec(QStringLiteral("update cm_Company set Code = '%1'").arg(QString(80, u'7')));
    ModalDriver driver(logIn);
    driver.answerShownAgain = true; // the section's dialog is kept for the next record
    QStringList faults;
    QStringList walked;
    int withBoxes = 0;
    QString section;
    driver.onOther = [&](QWidget* window) {
        // a dictionary of the main menu: its first row edited
        if (auto* dictionary = qobject_cast<TdictTemplate*>(window)) {
            section = dictionary->windowTitle();
            auto* edit = dictionary->findChild<TWebStyleButton*>(QStringLiteral("btnEdit"));
            if (edit && edit->isVisible() && edit->isEnabled())
                QTest::mouseClick(edit, Qt::LeftButton);
        }
        auto* dialog = qobject_cast<TfrmEditTemplate*>(window);
        DataSet* data = dialog ? dialog->MainDataSet() : nullptr;
        if (dialog && data && data->state() == DataSet::State::Edit) {
            const QString name = section + QStringLiteral(": ") + QLatin1String(window->metaObject()->className());
            pasteThenType(*dialog, name, faults, withBoxes);
            walked << name;
        }
        if (window->isVisible())
            dismissWindow(window);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();

    // every section's edit button and its detail pages', then the dictionaries
    clickEditButtons([&](QWidget* edit, const QString& where) {
        section = where;
        QTest::mouseClick(edit, Qt::LeftButton);
    });

    std::cout << "walked: " << walked.join(u' ').toStdString() << std::endl;
    for (const char* dialog : {"vcrm::TfrmCompanyEdit", "vcrm::TfrmContactEdit", "vcrm::TfrmTaskEdit",
                               "vcrm::TfrmSaleEdit", "vcrm::TfrmMarketingEdit", "vcrm::TfrmProductEdit",
                               "vcrm::TfrmDocumentEdit", "vcrm::TfrmProcessEdit"})
        EXPECT_EQ(walked.filter(QLatin1String(dialog)).size(), 1) << dialog;
    EXPECT_GT(withBoxes, 10) << "the dialogs' text boxes were found";
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(OnANewDatabase, MouseEditedBoxes, ::testing::Values(int(Dictionary::English)),
                         [](const ::testing::TestParamInfo<int>&) { return std::string("English"); });

} // namespace
} // namespace vcrm::test
