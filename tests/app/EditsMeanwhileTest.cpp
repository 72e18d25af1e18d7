// Two users on one database: every section's edit dialog, every detail
// page's and every dictionary's is opened with the mouse on a record while a
// second connection, as another instance of the program, changes or deletes
// that record; the user then types into the dialog and clicks OK. A change
// of the other user is asked about before anything is written over it, and
// a deleted record is said to be gone: nothing of the dialog is stored, nor
// the record written again.
#include "ProgramWalk.h"
#include "StarterProgram.h"

#include "controls/TWebStyleButton.h"
#include "core/Sections.h"
#include "forms/IScriptCaller.h"
#include "forms/TfrmEditTemplate.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "framework/dictionaries/TdictTemplate.h"
#include "framework/groups/TdictSectionFilter.h"
#include "framework/groups/TfmSectionFilterTemplate.h"
#include "framework/groups/TfrmSectionFilterEdit.h"
#include "framework/templates/TSectionAction.h"
#include "framework/templates/TfmSectionActionsTemplate.h"
#include "framework/templates/TfrmSectionActionEdit.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/bindings/FieldBinding.h"
#include "platform/i18n/TranslateText.h"
#include "platform/script/ScriptEngine.h"
#include "platform/script/ScriptRegistry.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSqlQuery>
#include <QSqlRecord>

#include <iostream>

namespace vcrm::test {
namespace {

// What the other user does while the dialog waits, and where the user then
// types: into a column of the record's row, or only into a value saved with
// it (an additional field).
enum class Meanwhile { Changed, Deleted, DeletedTypedBeside, DeletedUntouched };

class EditsMeanwhile : public WalkedProgram
{
protected:
    // The other user's delete of a record with the rows that cannot be
    // without it; false (and why, in `error`) when it stays.
    bool deleteWithDependents(const QString& table, qint64 id, QString& error)
    {
        if (deleteElsewhere(table, id, error))
            return true;
        for (const auto& [referring, column] : referencesTo(table))
            exec(QStringLiteral("delete from %1 where %2 = %3").arg(referring, column).arg(id));
        return deleteElsewhere(table, id, error);
    }

    // The edited records and a library item of the user's, so that every
    // section's list has a record to edit.
    void addRecordsOfEverySection()
    {
        addEditedRecords();
        exec(QStringLiteral("insert into cm_LibraryItem (Name) values ('Pump manual')"));
        exec(QStringLiteral("insert into cm_admLibraryRight (Subj_id, Contact_id, CanRead, CanWrite) "
                            "select id, %1, 1, 1 from cm_LibraryItem")
                 .arg(m_adminId));
    }

    // A box of the dialog the user can type into, bound to a column the
    // dialog writes: a text box of a text column, else (a dialog of numbers
    // and dates, a price or a stage) a number or date box; nullptr when it
    // has none.
    static QWidget* typedBox(TfrmEditTemplate& dialog, const DataSet& data)
    {
        QWidget* stepped = nullptr;
        for (QWidget* box : dialog.findChildren<QWidget*>()) {
            auto* line = qobject_cast<QLineEdit*>(box);
            auto* text = qobject_cast<QPlainTextEdit*>(box);
            auto* spin = qobject_cast<QAbstractSpinBox*>(box);
            const FieldBinding* binding = FieldBinding::of(box);
            const Field* field = binding ? data.findField(binding->fieldName()) : nullptr;
            if (!field || !(field->tag() & kWrittenFieldTag) || !box->isEnabled() || enclosing<QComboBox>(box))
                continue;
            const bool typed = field->dataType() == FieldType::String && (line || text)
                               && !(line ? line->isReadOnly() : text->isReadOnly());
            if (!typed && (stepped || !spin || spin->isReadOnly() || otherValue(*field).isEmpty()))
                continue;
            reveal(box);
            if (!box->isVisible())
                continue;
            if (typed)
                return box;
            stepped = box;
        }
        return stepped;
    }

    // What the other user stores in the column of a box, as SQL; empty for
    // a column of another kind.
    static QString otherValue(const Field& field)
    {
        switch (field.dataType()) {
        case FieldType::String: return QStringLiteral("'Elsewhere'");
        case FieldType::Integer:
        case FieldType::Float: return QStringLiteral("7");
        case FieldType::Date:
        case FieldType::DateTime: return QStringLiteral("'2001-02-03 00:00:00'");
        default: return {};
        }
    }

    // A text box of the dialog's additional fields; nullptr when none.
    static QLineEdit* typedBesideBox(TfrmEditTemplate& dialog)
    {
        auto* frame = dynamic_cast<QWidget*>(dialog.TypeFrame());
        for (QLineEdit* box : frame ? frame->findChildren<QLineEdit*>() : QList<QLineEdit*>()) {
            if (box->isReadOnly() || !box->isEnabled() || enclosing<QComboBox>(box))
                continue;
            reveal(box);
            if (box->isVisible())
                return box;
        }
        return nullptr;
    }

    // A group below the root of every section's group tree, which the tree
    // edits and another user deletes; its id differs from table to table,
    // so that its row is found in its own.
    void addGroups()
    {
        InitSections();
        QSqlDatabase db = m_db.connection().database();
        QStringList tables;
        for (const TSectionInfo& section : Sections) {
            const QSqlRecord columns = db.record(section.GroupsTable.toLower()); // as the server names it
            if (section.GroupsTable.isEmpty() || tables.contains(section.GroupsTable)
                || !std::all_of(kTreeColumns.cbegin(), kTreeColumns.cend(),
                                [&](const QString& c) { return columns.indexOf(c) >= 0; }))
                continue;
            tables << section.GroupsTable;
            exec(QStringLiteral("insert into %1 (id, Name, Parent_id, IsRoot, IsPrivate, Owner_id) "
                                "select %3, 'Buyers', id, 0, 0, %2 from %1 where IsRoot = 1")
                     .arg(section.GroupsTable)
                     .arg(m_adminId)
                     .arg(900 + tables.size()));
        }
    }
    // The section the companies are, by its table; 0 when none.
    static int companiesSection()
    {
        InitSections();
        for (const TSectionInfo& section : Sections)
            if (section.TableName.compare(QLatin1String("cm_Company"), Qt::CaseInsensitive) == 0)
                return section.Code;
        return 0;
    }
    // The part of kind T of the companies' section, shown with its button.
    template <class T>
    static T* companiesPart()
    {
        frmMain->sectionButton(QStringLiteral("bCompany"))->trigger();
        QWidget* section = frmMain->CurrentSection();
        return section ? section->findChild<T*>() : nullptr;
    }

    // What became of the user's OK in a dialog of a record another user
    // changed or deleted.
    struct MetDialog
    {
        bool met = false;
        QStringList said;        // the messages the OK met
        bool openAfterOk = false;
        QString shownAfterReload; // the box after a second OK that took the stored record
        QMap<QString, QStringList> before; // every row once the other user was done
    };

    // Opens, through `open` and the windows on the way (`onTheWay`, may be
    // empty), a dialog whose text box `typedBox` finds; once it shows, the
    // other user runs `other`, and the user types over the box and clicks
    // OK. After an OK met by the question about the other's change (its
    // default: back to editing), OK again, and this time the stored record
    // is taken.
    MetDialog meetDialog(ModalDriver& driver, const QString& other, const std::function<QLineEdit*(QWidget*)>& typedBox,
                         const std::function<void(QWidget*)>& onTheWay, const std::function<void()>& open)
    {
        const QString changedQuestion =
            TranslateText(QStringLiteral("msgRecordChangedMeanwhile")).section(QStringLiteral("%1"), 0, 0);
        MetDialog met;
        bool reload = false;
        driver.answerShownAgain = true; // a list kept for the next opening
        driver.onMessage = [&](TMessageFormEx& box) {
            TWebStyleButton* no = reload ? box.button(mbNo) : nullptr;
            if (no)
                no->click();
            return no != nullptr;
        };
        driver.onOther = [&](QWidget* window) {
            auto* dialog = qobject_cast<TfrmEditTemplate*>(window);
            QLineEdit* box = dialog ? typedBox(window) : nullptr;
            if (!box) {
                if (onTheWay)
                    onTheWay(window);
            } else {
                met.met = true;
                // the other user's change or delete, committed while the dialog waits
                exec(other);
                met.before = everyRow();
                QTest::mouseClick(box, Qt::LeftButton);
                QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(box, QStringLiteral("Mine"));
                const qsizetype shown = driver.messages.size();
                QPointer<TfrmEditTemplate> alive(dialog);
                QTest::mouseClick(dialog->btnOK(), Qt::LeftButton);
                met.said = driver.messages.mid(shown);
                // a dialog of a deleted record closes once the notice is answered
                if (!met.said.filter(TranslateText(QStringLiteral("msgRecordDeletedMeanwhile"))).isEmpty())
                    (void)QTest::qWaitFor([&] { return !alive || !alive->isVisible(); });
                met.openAfterOk = alive && alive->isVisible();
                if (met.openAfterOk && !met.said.filter(changedQuestion).isEmpty()) {
                    reload = true;
                    QTest::mouseClick(dialog->btnOK(), Qt::LeftButton);
                    reload = false;
                    met.shownAfterReload = alive ? box->text() : QStringLiteral("(closed)");
                }
            }
            if (window->isVisible())
                dismissWindow(window);
        };
        open();
        driver.onOther = {};
        driver.onMessage = {};
        return met;
    }

    // The value of a column of the row `where` picks; "(gone)" without one.
    QString storedValue(const QString& table, const QString& column, const QString& where)
    {
        QSqlQuery stored(m_db.connection().database());
        stored.exec(QStringLiteral("select %1 from %2 where %3").arg(column, table, where));
        return stored.next() ? stored.value(0).toString() : QStringLiteral("(gone)");
    }

    // The dialog met once another user changed the column the user types
    // into: his change is asked about before anything is written over it
    // and, refused, stays; taken, the dialog shows it.
    void checkEditedMeanwhile(ModalDriver& driver, const QString& table, const QString& column, const QString& where,
                              const std::function<QLineEdit*(QWidget*)>& typedBox,
                              const std::function<void(QWidget*)>& onTheWay, const std::function<void()>& open)
    {
        SCOPED_TRACE("changed");
        const MetDialog met =
            meetDialog(driver, QStringLiteral("update %1 set %2 = 'Elsewhere' where %3").arg(table, column, where),
                       typedBox, onTheWay, open);
        ASSERT_TRUE(met.met) << driver.messages.join(u'\n').toStdString();
        const QString question =
            TranslateText(QStringLiteral("msgRecordChangedMeanwhile")).section(QStringLiteral("%1"), 0, 0);
        EXPECT_FALSE(met.said.filter(question).isEmpty()) << met.said.join(u'|').toStdString();
        EXPECT_TRUE(met.openAfterOk) << "the refused change keeps the dialog and what was typed";
        EXPECT_EQ(met.shownAfterReload, QStringLiteral("Elsewhere"));
        EXPECT_EQ(storedValue(table, column, where), QStringLiteral("Elsewhere"));
    }

    // The dialog met once another user deleted its record: it is said to be
    // gone, the dialog closes, and nothing of it is stored.
    void checkDeletedMeanwhile(ModalDriver& driver, const QString& table, const QString& where,
                               const std::function<QLineEdit*(QWidget*)>& typedBox,
                               const std::function<void(QWidget*)>& onTheWay, const std::function<void()>& open)
    {
        SCOPED_TRACE("deleted");
        const MetDialog met =
            meetDialog(driver, QStringLiteral("delete from %1 where %2").arg(table, where), typedBox, onTheWay, open);
        ASSERT_TRUE(met.met) << driver.messages.join(u'\n').toStdString();
        EXPECT_FALSE(met.said.filter(TranslateText(QStringLiteral("msgRecordDeletedMeanwhile"))).isEmpty())
            << met.said.join(u'|').toStdString();
        EXPECT_FALSE(met.openAfterOk);
        EXPECT_EQ(differences(met.before, everyRow()), QStringList());
    }

    // the columns of a group tree's table
    inline static const QStringList kTreeColumns = {QStringLiteral("Parent_id"), QStringLiteral("IsRoot"),
                                                    QStringLiteral("IsPrivate"), QStringLiteral("Owner_id")};

    // The walk: each dialog on an existing record is met once the other
    // user changed or deleted its row; `what` tells which. Ivan Petrov's
    // contact card is the one walked: the user's own is not one another
    // user deletes. The group trees are walked unless `trees` is false.
    void walk(Meanwhile what, const QStringList& required, bool trees = true)
    {
        ModalDriver driver(logIn);
        driver.answerShownAgain = true; // the section's dialog is kept for the next record
        const QString changedQuestion = TranslateText(QStringLiteral("msgRecordChangedMeanwhile"))
                                            .section(QStringLiteral("%1"), 0, 0);
        const QString deletedNotice = TranslateText(QStringLiteral("msgRecordDeletedMeanwhile"));
        QStringList walked; // dialogs met on a row the other user changed or deleted
        QStringList unplaced;
        QStringList faults;
        QString section;
        const auto clickEdit = [&](QWidget* edit, const QString& where) {
            section = where;
            QTest::mouseClick(edit, Qt::LeftButton);
        };
        driver.onOther = [&](QWidget* window) {
            if (auto* dictionary = qobject_cast<TdictTemplate*>(window)) {
                auto* edit = dictionary->findChild<TWebStyleButton*>(QStringLiteral("btnEdit"));
                if (edit && edit->isVisible() && edit->isEnabled())
                    clickEdit(edit, dictionary->windowTitle());
            }
            auto* dialog = qobject_cast<TfrmEditTemplate*>(window);
            DataSet* data = dialog ? dialog->MainDataSet() : nullptr;
            if (!dialog || !data || data->state() != DataSet::State::Edit || !dialog->btnOK()->isVisible()
                || !dialog->btnOK()->isEnabled()) {
                if (window->isVisible())
                    dismissWindow(window);
                return;
            }
            const QString name = section + QStringLiteral(": ") + QLatin1String(window->metaObject()->className());
            QWidget* box =
                what == Meanwhile::DeletedTypedBeside ? typedBesideBox(*dialog) : typedBox(*dialog, *data);
            const StoredRow stored = storedRowOf(m_db.connection().database(), *data);
            if (!box || stored.tables.size() != 1) {
                unplaced << name + (box ? QStringLiteral(" (its row in ") + stored.tables.join(u',') + u')'
                                        : QStringLiteral(" (no text box)"));
                dismissWindow(dialog);
                return;
            }
            const QString table = stored.tables.first();
            auto* text = qobject_cast<QPlainTextEdit*>(box);
            auto* spin = qobject_cast<QAbstractSpinBox*>(box);
            const QString column = what == Meanwhile::Changed ? FieldBinding::of(box)->fieldName() : QString();
            const QString elsewhere = column.isEmpty() ? QString() : otherValue(*data->findField(column));
            // the other user's change or delete, committed while the dialog waits
            QSqlQuery other(m_db.connection().database());
            QString error;
            const bool done = what == Meanwhile::Changed
                                  ? other.exec(QStringLiteral("update %1 set %2 = %3 where id = %4")
                                                   .arg(table, column, elsewhere)
                                                   .arg(stored.id))
                                  : deleteElsewhere(table, stored.id, error);
            if (!done) {
                unplaced << name + QStringLiteral(" (") + other.lastError().text() + error + u')';
                dismissWindow(dialog);
                return;
            }
            walked << name;
            // the user types over the box's text and confirms
            if (what != Meanwhile::DeletedUntouched) {
                // into the text of a box, away from the arrows of a number or a date
                QWidget* typedIn = spin ? spin->findChild<QLineEdit*>() : text ? text->viewport() : box;
                QTest::mouseClick(typedIn, Qt::LeftButton);
                if (spin) {
                    QTest::keyClick(spin, Qt::Key_Down); // a number or a date one step back
                } else {
                    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
                    QTest::keyClicks(box, QStringLiteral("495 555 0100")); // a name or a phone's number
                }
            }
            const QMap<QString, QStringList> before = everyRow();
            const int said = int(driver.messages.size());
            QPointer<TfrmEditTemplate> alive(dialog);
            QTest::mouseClick(dialog->btnOK(), Qt::LeftButton);
            const QStringList words = driver.messages.mid(said);
            const auto saidWith = [&](const QString& text) {
                return std::any_of(words.cbegin(), words.cend(), [&](const QString& w) { return w.contains(text); });
            };
            if (what == Meanwhile::Changed) {
                // the question's default goes back to editing: nothing is written
                QSqlQuery now(m_db.connection().database());
                now.exec(QStringLiteral("select %1 from %2 where id = %3").arg(column, table).arg(stored.id));
                // a moment as either engine returns it
                const QString value = now.next() ? now.value(0).toString().replace(u'T', u' ') : QStringLiteral("(gone)");
                if (!saidWith(changedQuestion))
                    faults << name + QStringLiteral(": not asked about the other's change, said ") + words.join(u'|');
                const bool kept = elsewhere == QLatin1String("7") ? value.toDouble() == 7
                                                                  : value.startsWith(QString(elsewhere).remove(u'\''));
                if (!kept)
                    faults << name + QStringLiteral(": the other's ") + column + QStringLiteral(" became ") + value;
            } else {
                // the dialog closes once the notice is answered
                (void)QTest::qWaitFor([&] { return !alive || !dialog->isVisible(); });
                if (what == Meanwhile::DeletedUntouched) {
                    // nothing to save: at most the notice that the record is gone
                    QStringList others = words;
                    others.removeIf([&](const QString& w) { return w.contains(deletedNotice); });
                    if (!others.isEmpty())
                        faults << name + QStringLiteral(": said ") + others.join(u'|');
                } else if (!saidWith(deletedNotice)) {
                    faults << name + QStringLiteral(": the deleted record not said, said ") + words.join(u'|');
                }
                if (alive && dialog->isVisible())
                    faults << name + QStringLiteral(": stays open on the deleted record");
                for (const QString& change : differences(before, everyRow()))
                    faults << name + QStringLiteral(": ") + change;
            }
            if (alive && dialog->isVisible())
                dismissWindow(dialog);
        };
        TProgramObjects objects;
        ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();

        clickEditButtons(clickEdit, QStringLiteral("Ivan Petrov"));
        const QStringList groupTrees =
            trees ? clickGroupEdits(QStringLiteral("Buyers"), [&](const QString& where) { section = where; })
                  : QStringList();

        std::cout << "walked: " << walked.join(u' ').toStdString()
                  << "\nnot walked: " << unplaced.join(u' ').toStdString() << std::endl;
        for (const QString& dialog : required + groupTrees)
            EXPECT_FALSE(walked.filter(dialog).isEmpty())
                << dialog.toStdString() << " in " << walked.join(u' ').toStdString();
        // every section with a group tree: the customers', the campaigns',
        // the products', the documents'
        if (trees) {
            EXPECT_GE(groupTrees.size(), 4) << groupTrees.join(u' ').toStdString();
        }
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
        EXPECT_TRUE(driver.messages.filter(QStringLiteral("left open")).isEmpty())
            << driver.messages.join(u'\n').toStdString();
    }
};

TEST_P(EditsMeanwhile, AChangeOfAnotherUserIsAskedAboutBeforeItIsWrittenOver)
{
    addEditedRecords();
    addGroups();
    walk(Meanwhile::Changed, {QStringLiteral("TfrmCompanyEdit"), QStringLiteral("TfrmContactEdit"),
                              QStringLiteral("TfrmTaskEdit"), QStringLiteral("TfrmSaleEdit"),
                              QStringLiteral("TfrmMarketingEdit"), QStringLiteral("TfrmProductEdit"),
                              QStringLiteral("TfrmDocumentEdit"), QStringLiteral("TfrmProcessEdit"),
                              QStringLiteral("TfrmPhonesEdit"), QStringLiteral("TfrmLookupEdit"),
                              QStringLiteral("TfrmStageInSaleEdit"), QStringLiteral("TfrmProductPriceEdit")});
}

TEST_P(EditsMeanwhile, ARecordAnotherUserDeletedIsSaidGoneAndNothingOfItStored)
{
    addEditedRecords();
    addGroups();
    walk(Meanwhile::Deleted, {QStringLiteral("TfrmCompanyEdit"), QStringLiteral("TfrmContactEdit"),
                              QStringLiteral("TfrmTaskEdit"), QStringLiteral("TfrmSaleEdit"),
                              QStringLiteral("TfrmMarketingEdit"), QStringLiteral("TfrmProductEdit"),
                              QStringLiteral("TfrmDocumentEdit"), QStringLiteral("TfrmProcessEdit"),
                              QStringLiteral("TfrmPhonesEdit"), QStringLiteral("TfrmLookupEdit"),
                              QStringLiteral("TfrmStageInSaleEdit"), QStringLiteral("TfrmProductPriceEdit")});
}

// Only an additional field typed: what is saved beside the row is not
// stored for a record that is gone either.
TEST_P(EditsMeanwhile, AnAdditionalValueOfARecordAnotherUserDeletedIsNotStored)
{
    addEditedRecords();
    addNoteFields(); // a text field of every section's records
    // a group has no additional fields
    walk(Meanwhile::DeletedTypedBeside,
         {QStringLiteral("TfrmCompanyEdit"), QStringLiteral("TfrmContactEdit"), QStringLiteral("TfrmTaskEdit"),
          QStringLiteral("TfrmSaleEdit"), QStringLiteral("TfrmMarketingEdit"), QStringLiteral("TfrmProductEdit"),
          QStringLiteral("TfrmDocumentEdit")},
         false);
}

// OK without a key typed on a record another user deleted: the dialog
// closes, nothing of it is stored and no database refusal is shown.
TEST_P(EditsMeanwhile, AnUntouchedRecordAnotherUserDeletedStoresNothing)
{
    addEditedRecords();
    addGroups();
    walk(Meanwhile::DeletedUntouched,
         {QStringLiteral("TfrmCompanyEdit"), QStringLiteral("TfrmContactEdit"), QStringLiteral("TfrmTaskEdit"),
          QStringLiteral("TfrmSaleEdit"), QStringLiteral("TfrmMarketingEdit"), QStringLiteral("TfrmProductEdit"),
          QStringLiteral("TfrmDocumentEdit"), QStringLiteral("TfrmProcessEdit"), QStringLiteral("TfrmPhonesEdit"),
          QStringLiteral("TfrmLookupEdit"), QStringLiteral("TfrmStageInSaleEdit"), QStringLiteral("TfrmProductPriceEdit")});
}

// A record another user deleted after the section's list was read, opened
// with the section's Edit: the user is told it is gone before a dialog opens
// on it (nothing typed for nothing), and the list shows it no longer.
TEST_P(EditsMeanwhile, ARecordDeletedBeforeItsDialogOpensIsSaidGoneAndNoDialogOpens)
{
    addRecordsOfEverySection();
    ModalDriver driver(logIn);
    driver.answerShownAgain = true;
    QStringList opened; // the dialogs that opened on a record
    driver.onOther = [&opened](QWidget* window) {
        if (qobject_cast<TfrmEditTemplate*>(window))
            opened << QLatin1String(window->metaObject()->className());
        if (window->isVisible())
            dismissWindow(window);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    const QString gone = TranslateText(QStringLiteral("msgListedRecordDeletedMeanwhile"));
    QStringList walked;
    QStringList faults;
    for (const QString& button : sectionOpenerButtons()) {
        SCOPED_TRACE(button.toStdString());
        frmMain->sectionButton(button)->trigger();
        QWidget* section = frmMain->CurrentSection();
        DataGrid* list = sectionList(section);
        QWidget* edit = sectionEditButton(section);
        const QString table = sectionTable(section);
        QString name;
        for (const char* record : {"Volga Ltd", "Ivan Petrov", "Deal", "Spring fair", "Call from Volga", "Pump",
                                   "Offer", "Sale of a pump", "Pump manual"})
            if (name.isEmpty() && clickListRow(section, QString::fromLatin1(record)))
                name = QString::fromLatin1(record);
        if (!list || !list->dataSet() || !edit || table.isEmpty() || name.isEmpty() || !edit->isVisible()
            || !edit->isEnabled())
            continue;
        // the other user deletes it, with the rows that cannot be without it
        const qint64 id = list->dataSet()->fieldByName(list->keyField()).asInteger();
        QString refused;
        ASSERT_TRUE(deleteWithDependents(table, id, refused)) << refused.toStdString();
        const qsizetype said = driver.messages.size();
        const qsizetype shown = opened.size();
        QTest::mouseClick(edit, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 20000));
        walked << button;
        if (!driver.messages.mid(said).contains(gone))
            faults << button + QStringLiteral(": said ") + driver.messages.mid(said).join(u'|');
        if (opened.size() != shown)
            faults << button + QStringLiteral(": opened ") + opened.mid(shown).join(u' ');
        if (!QTest::qWaitFor([&] { return !clickListRow(section, name); }))
            faults << button + QStringLiteral(": still lists ") + name;
    }
    std::cout << "walked: " << walked.join(u' ').toStdString() << std::endl;
    for (const char* section : {"bCompany", "bContact", "bSales", "bMarketing", "bTask", "bProducts", "bDocuments",
                                "bProcess", "bLibrary"})
        EXPECT_TRUE(walked.contains(QLatin1String(section))) << section << " in " << walked.join(u' ').toStdString();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

// Every section's Edit with a script whose OnBeforeUpdate the section runs
// before its dialog: the record is asked about once, before the script. A
// record another user deleted is said gone and the script does not run for
// it; a record still stored runs the script once and opens its dialog; a
// record the other user deletes while the script runs is not asked about a
// second time (what its dialog saves finds it gone).
TEST_P(EditsMeanwhile, TheScriptBeforeAnEditRunsOnceAndOnlyForARecordStillStored)
{
    addRecordsOfEverySection();
    ModalDriver driver(logIn);
    driver.answerShownAgain = true;
    int opened = 0; // the dialogs that opened on a record
    driver.onOther = [&opened](QWidget* window) {
        if (qobject_cast<TfrmEditTemplate*>(window))
            ++opened;
        if (window->isVisible())
            dismissWindow(window);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    const QString gone = TranslateText(QStringLiteral("msgListedRecordDeletedMeanwhile"));
    QStringList walked;
    QStringList scriptedEdits; // the sections whose Edit runs the script
    QStringList faults;
    for (const QString& button : sectionOpenerButtons()) {
        SCOPED_TRACE(button.toStdString());
        frmMain->sectionButton(button)->trigger();
        QWidget* section = frmMain->CurrentSection();
        DataGrid* list = sectionList(section);
        QWidget* edit = sectionEditButton(section);
        auto* scripted = dynamic_cast<IScriptCaller*>(section);
        const QString table = sectionTable(section);
        QString name;
        for (const char* record : {"Volga Ltd", "Ivan Petrov", "Deal", "Spring fair", "Call from Volga", "Pump",
                                   "Offer", "Sale of a pump", "Pump manual"})
            if (name.isEmpty() && clickListRow(section, QString::fromLatin1(record)))
                name = QString::fromLatin1(record);
        if (!list || !list->dataSet() || !edit || !scripted || table.isEmpty() || name.isEmpty() || !edit->isVisible()
            || !edit->isEnabled())
            continue;
        // the script notes each run; set, the other user deletes the
        // current record while it runs
        int ran = 0;
        bool deleteWhileRunning = false;
        QString refused;
        const auto deleteCurrent = [&] {
            return deleteWithDependents(table, list->dataSet()->fieldByName(list->keyField()).asInteger(), refused);
        };
        scripted->GetScripter().registry().addFunction(QStringLiteral("NoteBeforeUpdate"), 0, 0,
                                                       [&](const QVariantList&) {
                                                           ++ran;
                                                           if (std::exchange(deleteWhileRunning, false))
                                                               deleteCurrent();
                                                           return QVariant();
                                                       });
        scripted->SetScriptText(QStringLiteral("procedure OnBeforeUpdate;\nbegin\n  NoteBeforeUpdate;\nend;"));
        const auto editNow = [&] {
            QTest::mouseClick(edit, Qt::LeftButton);
            return QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 20000);
        };
        // still stored: the script once (a section whose Edit runs none,
        // none), then its dialog
        qsizetype said = driver.messages.size();
        int shown = opened;
        ASSERT_TRUE(editNow());
        if (ran > 1 || opened != shown + 1 || driver.messages.mid(said).contains(gone))
            faults << button + QStringLiteral(": a stored record ran the script %1 time(s), opened %2 dialog(s), said %3")
                                   .arg(ran)
                                   .arg(opened - shown)
                                   .arg(driver.messages.mid(said).join(u'|'));
        if (ran == 1) {
            scriptedEdits << button;
            // deleted while the script runs: not asked about again before the
            // dialog (a card that reads its record finds it gone, once)
            ASSERT_TRUE(clickListRow(section, name));
            ran = 0;
            deleteWhileRunning = true;
            said = driver.messages.size();
            ASSERT_TRUE(editNow());
            const qsizetype told = driver.messages.mid(said).count(gone);
            if (ran != 1 || told > 1 || (qobject_cast<TfmInnerTemplate*>(section) && told != 0))
                faults << button + QStringLiteral(": deleted while the script ran, it ran %1 time(s) and said %2")
                                       .arg(ran)
                                       .arg(driver.messages.mid(said).join(u'|'));
        }
        // deleted before the Edit, on the list's next record: said gone, no script, no dialog
        list->dataSet()->refresh();
        QTreeView* rows = list->view();
        bool another = false; // a record other than the user himself
        for (int row = 0; row < rows->model()->rowCount() && !another; ++row) {
            QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                              rows->visualRect(rows->model()->index(row, list->visibleColumnsInOrder().front())).center());
            another = list->focusedKeyValue().toLongLong() != m_adminId;
        }
        if (another && edit->isEnabled()) {
            ASSERT_TRUE(deleteCurrent()) << refused.toStdString();
            ran = 0;
            said = driver.messages.size();
            shown = opened;
            ASSERT_TRUE(editNow());
            if (ran != 0 || opened != shown || driver.messages.mid(said).count(gone) != 1)
                faults << button + QStringLiteral(": a deleted record ran the script %1 time(s), opened %2 dialog(s), said %3")
                                       .arg(ran)
                                       .arg(opened - shown)
                                       .arg(driver.messages.mid(said).join(u'|'));
        }
        scripted->SetScriptText(QString());
        walked << button;
    }
    std::cout << "walked: " << walked.join(u' ').toStdString() << "; with a script before the edit: "
              << scriptedEdits.join(u' ').toStdString() << std::endl;
    for (const char* section : {"bCompany", "bContact", "bSales", "bMarketing", "bTask", "bDocuments", "bLibrary"})
        EXPECT_TRUE(scriptedEdits.contains(QLatin1String(section)))
            << section << " in " << scriptedEdits.join(u' ').toStdString();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();
}

// A row of a detail page or of a dictionary another user deleted after the
// list was read, opened with the list's Edit button: the user is told it is
// gone before a dialog opens on it, and the list shows it no longer. Every
// detail page's edit button the sections offer and every dictionary of the
// main menu is walked.
TEST_P(EditsMeanwhile, ADetailOrDictionaryRowDeletedBeforeItsDialogOpensIsSaidGoneAndNoDialogOpens)
{
    addEditedRecords();
    // a row of each dictionary the program opens elsewhere than from its
    // menu: the user's mail account, rule and template, a section filter
    exec(QStringLiteral("insert into cm_MailAccount (Contact_id, address, sendername, pop3server, pop3username, "
                        "pop3port, smtpserver, smtpport, isdefault) values (%1, 'admin@example.org', 'Admin', "
                        "'pop.example.org', 'admin', 110, 'smtp.example.org', 25, 1)")
             .arg(m_adminId));
    exec(QStringLiteral("insert into cm_MailRule (name, owner_id, isentire, isaction, isfinal, enabled, execorder) "
                        "values ('Bills', %1, 0, 1, 0, 1, 1)")
             .arg(m_adminId));
    exec(QStringLiteral("insert into cm_MailMessageTemplate (Name, Subject, IsPrivate, Owner_id, Group_id) "
                        "select 'Offer', 'Our offer', 0, %1, id from cm_MailMessageTemplateGroup where IsRoot = 1")
             .arg(m_adminId));
    exec(QStringLiteral("insert into cm_SectionFilter (Section_id, Code, DisplayName, SystemType, FilterString) "
                        "values (1, 'CompanyName', 'Company name', 0, 'cm_Company.Name #SIGNVALUE#')"));
    // the product's package and analogue, of a second product
    exec(QStringLiteral("insert into cm_Product (Name, Price) values ('Bellows', 30)"));
    exec(QStringLiteral("insert into cm_admProductRight (Subj_id, Contact_id, CanRead, CanWrite) "
                        "select id, %1, 1, 1 from cm_Product where Name = 'Bellows'")
             .arg(m_adminId));
    exec(QStringLiteral("insert into cm_ProductIntegration (Product_id, EnteringProduct_id, Quantity) "
                        "select a.id, b.id, 2 from cm_Product a, cm_Product b where a.id <> b.id"));
    exec(QStringLiteral("insert into cm_ProductAnalogue (Product_id, AnalogueProduct_id, Reversable) "
                        "select a.id, b.id, 1 from cm_Product a, cm_Product b where a.Name = 'Bellows' and b.id <> a.id"));
    ModalDriver driver(logIn);
    driver.answerShownAgain = true;
    const QString gone = TranslateText(QStringLiteral("msgListedRecordDeletedMeanwhile"));
    const QString editCaption = TranslateText(QStringLiteral("Edit..."));
    QSqlDatabase db = m_db.connection().database();
    QString where;       // the page or dictionary walked
    QStringList opened;  // the dialogs that opened on a row
    QStringList walked;  // where a row was deleted, with its table
    QStringList unplaced;
    QStringList faults;
    // the other user deletes the grid's current row, then the user clicks
    // Edit on it
    const auto deleteThenEdit = [&](QAbstractButton* edit, CustomGrid* grid) {
        DataSet* data = grid ? grid->dataSet() : nullptr;
        const StoredRow stored = data ? storedRowOf(db, *data, true) : StoredRow{};
        if (stored.tables.size() != 1) {
            unplaced << where + QStringLiteral(" (") + stored.tables.join(u',') + u')';
            return;
        }
        const QString table = stored.tables.first();
        QString refused;
        // the user himself is not one another user deletes
        if (stored.id == m_adminId && table.compare(QLatin1String("cm_Contact"), Qt::CaseInsensitive) == 0) {
            unplaced << where + QStringLiteral(" (the user)");
            return;
        }
        // with the rows that cannot be without it
        if (!deleteElsewhere(table, stored.id, refused)) {
            for (const auto& [referring, column] : referencesTo(table))
                QSqlQuery(db).exec(QStringLiteral("delete from %1 where %2 = %3").arg(referring, column).arg(stored.id));
            if (!deleteElsewhere(table, stored.id, refused)) {
                unplaced << where + QStringLiteral(": ") + refused;
                return;
            }
        }
        const qsizetype said = driver.messages.size();
        const qsizetype shown = opened.size();
        QPointer<CustomGrid> list(grid);
        QTest::mouseClick(edit, Qt::LeftButton);
        // a list that has no dialog to edit its rows in
        if (driver.messages.mid(said).contains(TranslateText(QStringLiteral("msgThereIsNoEditForm")))) {
            unplaced << where + QStringLiteral(" (no dialog)");
            return;
        }
        walked << where + QStringLiteral(" (") + table + u')';
        if (!driver.messages.mid(said).contains(gone))
            faults << where + QStringLiteral(": said ") + driver.messages.mid(said).join(u'|');
        if (opened.size() != shown)
            faults << where + QStringLiteral(": opened ") + opened.mid(shown).join(u' ');
        const auto listed = [&] {
            const DataSet* now = list ? list->dataSet() : nullptr;
            return now && now->isActive() && !now->lookup(QStringLiteral("id"), stored.id, QStringLiteral("id")).isNull();
        };
        if (!QTest::qWaitFor([&] { return !listed(); }))
            faults << where + QStringLiteral(": still lists its row");
    };
    driver.onOther = [&](QWidget* window) {
        if (auto* dictionary = qobject_cast<TdictTemplate*>(window)) {
            where = dictionary->windowTitle();
            auto* edit = dictionary->findChild<QAbstractButton*>(QStringLiteral("btnEdit"));
            CustomGrid* grid = nullptr;
            for (CustomGrid* candidate : dictionary->findChildren<CustomGrid*>())
                if (!grid && candidate->dataSet() == dictionary->MainDataSet())
                    grid = candidate;
            if (edit && edit->isVisible() && edit->isEnabled())
                deleteThenEdit(edit, grid);
        } else if (qobject_cast<TfrmEditTemplate*>(window)) {
            opened << where + QStringLiteral(": ") + QLatin1String(window->metaObject()->className());
        }
        if (window->isVisible())
            dismissWindow(window);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    for (const QString& button : sectionOpenerButtons()) {
        SCOPED_TRACE(button.toStdString());
        frmMain->sectionButton(button)->trigger();
        QWidget* section = frmMain->CurrentSection();
        if (section)
            clickListRow(section, QStringLiteral("Ivan Petrov"));
        TWebPageControl* details = sectionDetails(section);
        for (int i = 0; details && i < details->pageCount(); ++i) {
            TWebTabSheet* page = details->page(i);
            details->setActivePage(page);
            for (QAbstractButton* edit : page->findChildren<QAbstractButton*>()) {
                // named so, or captioned so (a task's participants)
                auto* captioned = qobject_cast<TWebCaptionButton*>(edit);
                if (!(edit->objectName().startsWith(QLatin1String("btnEdit"))
                      || (captioned && captioned->caption() == editCaption))
                    || !edit->isVisible() || !edit->isEnabled())
                    continue;
                // the list the button edits: the page's grid with rows
                // nearest to the button
                CustomGrid* grid = nullptr;
                for (QWidget* around = edit->parentWidget(); !grid && around && around != details;
                     around = around->parentWidget())
                    for (CustomGrid* candidate : around->findChildren<CustomGrid*>())
                        if (!grid && candidate->isVisible() && candidate->dataSet()
                            && candidate->dataSet()->isActive() && !candidate->dataSet()->isEmpty())
                            grid = candidate;
                where = button + u'.' + page->objectName() + u'.' + edit->objectName();
                deleteThenEdit(edit, grid);
            }
        }
    }
    openEveryDictionary();
    // and those the program opens from elsewhere (a section's links, its
    // filter panel); the values of one user dictionary open only for the
    // dictionary their caller names
    for (const int code : RegisteredDictionaries()) {
        if (DictionaryWindow(code))
            continue;
        try {
            BrowseDictionary(code, false);
        } catch (const Error& e) {
            unplaced << QString::number(code) + QStringLiteral(": ") + e.message();
        }
    }
    std::cout << "walked: " << walked.join(u' ').toStdString() << "\nnot walked: " << unplaced.join(u' ').toStdString()
              << std::endl;
    // the rows the detail pages and the dictionaries were given
    for (const char* table : {"cm_CompanyPhone", "cm_ContactDate", "cm_ContactInSale", "cm_SaleStageInSale",
                              "cm_ProductInSale", "cm_ContactInTask", "cm_ProductPrice", "cm_ProductIntegration",
                              "cm_ProductAnalogue", "cm_MailAccount", "cm_MailRule", "cm_MailMessageTemplate",
                              "cm_SectionFilter"})
        EXPECT_FALSE(walked.filter(QLatin1String(table), Qt::CaseInsensitive).isEmpty())
            << table << " in " << walked.join(u' ').toStdString();
    EXPECT_GE(walked.size(), 20) << walked.join(u' ').toStdString();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

// A message another user deleted after the mail list was read, opened with
// the section's Open button: the user is told it is gone, no composer opens
// on it, and the list shows it no longer.
TEST_P(EditsMeanwhile, AMessageDeletedBeforeItOpensIsSaidGoneAndNoComposerOpens)
{
    exec(QStringLiteral("insert into cm_MailMessage (group_id, owner_id, mark, messagetype, messagesubject) "
                        "select id, %1, 1, 462, 'Doomed' from cm_MailGroup where SysCode = 90")
             .arg(m_adminId));
    exec(QStringLiteral("insert into cm_admMessageRight (Subj_id, Contact_id, CanRead, CanWrite) "
                        "select id, %1, 1, 1 from cm_MailMessage")
             .arg(m_adminId));
    ModalDriver driver(logIn);
    driver.answerShownAgain = true;
    driver.onOther = [](QWidget* window) {
        if (window->isVisible())
            dismissWindow(window);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    frmMain->sectionButton(QStringLiteral("E-mail"))->trigger();
    QWidget* section = frmMain->CurrentSection();
    QTreeView* folders = nullptr;
    for (TreeList* tree : section->findChildren<TreeList*>())
        if (tree->view()->isVisible())
            folders = tree->view();
    ASSERT_NE(folders, nullptr);
    QSqlQuery inbox(m_db.connection().database());
    ASSERT_TRUE(inbox.exec(QStringLiteral("select Name from cm_MailGroup where SysCode = 90")) && inbox.next());
    const QModelIndex folder = cellAnywhere(*folders, inbox.value(0).toString());
    ASSERT_TRUE(folder.isValid());
    QTest::mouseClick(folders->viewport(), Qt::LeftButton, {}, folders->visualRect(folder).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return clickListRow(section, QStringLiteral("Doomed")); }));

    exec(QStringLiteral("delete from cm_admMessageRight"));
    exec(QStringLiteral("delete from cm_MailMessage where messagesubject = 'Doomed'"));
    const auto composers = [] {
        int shown = 0;
        for (QWidget* window : QApplication::topLevelWidgets())
            shown += window->isVisible() && QByteArray(window->metaObject()->className()).contains("MessageEdit");
        return shown;
    };
    QWidget* open = sectionEditButton(section);
    ASSERT_TRUE(open && open->isEnabled());
    QTest::mouseClick(open, Qt::LeftButton);
    EXPECT_TRUE(driver.messages.contains(TranslateText(QStringLiteral("msgListedRecordDeletedMeanwhile"))))
        << driver.messages.join(u'\n').toStdString();
    EXPECT_EQ(composers(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !clickListRow(section, QStringLiteral("Doomed")); }))
        << "the list still shows the deleted message";
}

// The section filters a section's filter panel configures: a filter's
// dialog opened with the mouse (the panel's "Configure filters", the row,
// Edit) while another user changes or deletes the filter.
TEST_P(EditsMeanwhile, ASectionFilterChangedOrDeletedMeanwhileIsAskedAboutOrSaidGone)
{
    const int companies = companiesSection();
    ASSERT_GT(companies, 0);
    exec(QStringLiteral("insert into cm_SectionFilter (Section_id, Code, DisplayName, SystemType, FilterString) "
                        "values (%1, 'TOWN', 'Town', 1, 'cm_Company.City #SIGNVALUE#')")
             .arg(companies));
    ModalDriver driver(logIn);
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    auto* panel = companiesPart<TfmSectionFilterTemplate>();
    ASSERT_NE(panel, nullptr);
    QString listed = QStringLiteral("Town"); // as the filters' list shows it
    const auto onTheWay = [&](QWidget* window) {
        // in the filters' list: the filter's row clicked, then Edit
        auto* filters = qobject_cast<TdictSectionFilter*>(window);
        QTreeView* view = filters ? filters->grdData()->view() : nullptr;
        const QModelIndex cell = view ? cellAnywhere(*view, listed) : QModelIndex();
        auto* edit = filters ? filters->findChild<TWebStyleButton*>(QStringLiteral("btnEdit")) : nullptr;
        if (!cell.isValid() || !edit)
            return;
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        QTest::mouseClick(edit, Qt::LeftButton);
    };
    const auto typedBox = [](QWidget* window) {
        auto* dialog = qobject_cast<TfrmSectionFilterEdit*>(window);
        return dialog ? dialog->edDisplayName() : nullptr;
    };
    const auto open = [&] {
        // "Configure filters" of the filter panel's menu
        FilterBox& box = panel->Box();
        QMenu* menu = contextMenu(&box, box.rect().center());
        ASSERT_NE(menu, nullptr);
        QAction* configure = menuItem(menu, TranslateText(QStringLiteral("Configure filters")));
        ASSERT_NE(configure, nullptr);
        clickMenuItem(menu, configure);
    };
    checkEditedMeanwhile(driver, QStringLiteral("cm_SectionFilter"), QStringLiteral("DisplayName"),
                         QStringLiteral("Code = 'TOWN'"), typedBox, onTheWay, open);
    listed = QStringLiteral("Elsewhere");
    checkDeletedMeanwhile(driver, QStringLiteral("cm_SectionFilter"), QStringLiteral("Code = 'TOWN'"), typedBox,
                          onTheWay, open);
}

// A section's actions: an action's dialog opened with the mouse (its link
// right-clicked, "Edit action...") while another user changes or deletes
// the action; then one added the same way, through the same writer.
TEST_P(EditsMeanwhile, ASectionActionChangedOrDeletedMeanwhileIsAskedAboutOrSaidGone)
{
    const int companies = companiesSection();
    ASSERT_GT(companies, 0);
    exec(QStringLiteral("insert into cm_SectionAction (Section_id, Code, Name, Description, PositionIndex, BeginGroup) "
                        "values (%1, 'CALL', 'Call them', '', 1, 0)")
             .arg(companies));
    ModalDriver driver(logIn);
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    auto* actions = companiesPart<TfmSectionActionsTemplate>();
    ASSERT_NE(actions, nullptr);
    const auto typedBox = [](QWidget* window) {
        auto* dialog = qobject_cast<TfrmSectionActionEdit*>(window);
        return dialog ? dialog->edName() : nullptr;
    };
    const auto called = [&]() -> TSectionAction* {
        for (int i = 0; i < actions->GetActionCount(); ++i)
            if (actions->GetAction(i)->Code() == QLatin1String("CALL"))
                return actions->GetAction(i);
        return nullptr;
    };
    const auto open = [&] {
        TSectionAction* action = called();
        ASSERT_NE(action, nullptr);
        TWebStyleLabel* link = action->Label();
        QMenu* menu = contextMenu(link, link->rect().center());
        ASSERT_NE(menu, nullptr);
        QAction* edit = menuItem(menu, TranslateText(QStringLiteral("Edit action...")));
        ASSERT_NE(edit, nullptr);
        clickMenuItem(menu, edit);
    };
    checkEditedMeanwhile(driver, QStringLiteral("cm_SectionAction"), QStringLiteral("Name"),
                         QStringLiteral("Code = 'CALL'"), typedBox, {}, open);
    checkDeletedMeanwhile(driver, QStringLiteral("cm_SectionAction"), QStringLiteral("Code = 'CALL'"), typedBox, {},
                          open);
    // the deleted action's link is gone from the section
    EXPECT_EQ(called(), nullptr);

    // an action added the same way is stored last in the section, and shown
    driver.onOther = [&](QWidget* window) {
        if (auto* dialog = qobject_cast<TfrmSectionActionEdit*>(window)) {
            for (QLineEdit* box : {dialog->edCode(), dialog->edName()}) {
                QTest::mouseClick(box, Qt::LeftButton);
                QTest::keyClicks(box, box == dialog->edCode() ? QStringLiteral("visit") : QStringLiteral("Plan a visit"));
            }
            QTest::mouseClick(dialog->btnOK(), Qt::LeftButton);
        }
        if (window->isVisible())
            dismissWindow(window);
    };
    ASSERT_GT(actions->GetActionCount(), 0);
    TWebStyleLabel* link = actions->GetAction(0)->Label();
    QMenu* menu = contextMenu(link, link->rect().center());
    ASSERT_NE(menu, nullptr);
    QAction* add = menuItem(menu, TranslateText(QStringLiteral("Add action...")));
    ASSERT_NE(add, nullptr);
    clickMenuItem(menu, add);
    driver.onOther = {};
    EXPECT_EQ(storedValue(QStringLiteral("cm_SectionAction"), QStringLiteral("Name"), QStringLiteral("Code = 'VISIT'")),
              QStringLiteral("Plan a visit"));
    QSqlQuery last(m_db.connection().database());
    last.exec(QStringLiteral("select Code from cm_SectionAction where Section_id = %1 order by PositionIndex desc")
                  .arg(companies));
    EXPECT_TRUE(last.next() && last.value(0).toString() == QLatin1String("VISIT"));
    ASSERT_GT(actions->GetActionCount(), 0);
    EXPECT_EQ(actions->GetAction(actions->GetActionCount() - 1)->Code(), QStringLiteral("VISIT"));
}

INSTANTIATE_TEST_SUITE_P(OnANewDatabase, EditsMeanwhile, ::testing::Values(int(Dictionary::English)),
                         [](const ::testing::TestParamInfo<int>&) { return std::string("English"); });

} // namespace
} // namespace vcrm::test
