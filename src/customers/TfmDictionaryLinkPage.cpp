/*
 * Fills a link list with rows picked from a service dictionary. btnNewClick shows the dictionary,
 * reads the picked ids from its window's grid and hands them to AddRows, which appends a link row
 * for each id not yet listed. The derived page supplies the columns, the statement and
 * CopyDisplay, which fills the texts that come from the dictionary. Both commands end by deciding
 * the buttons anew.
 */
#include "customers/TfmDictionaryLinkPage.h"

#include "controls/TWebStyleButton.h"
#include "core/TdmModify.h"
#include "forms/EditFormRoutines.h"
#include "forms/GridRoutines.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "framework/dictionaries/TdictTemplate.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Field.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"

namespace vcrm {

TfmDictionaryLinkPage::TfmDictionaryLinkPage(QWidget* Parent, const QString& Name, const QString& LayoutKey,
                                             int DictionaryCode, const QString& IdColumn,
                                             const QString& DeleteQuestion)
    : TfmLinkListPage(Parent, Name, LayoutKey)
    , m_code(DictionaryCode)
    , m_idColumn(IdColumn)
    , m_question(DeleteQuestion)
{
    // Only the buttons are made here. The derived constructor adds its columns and then calls
    // FinishGrid, which has to follow them.
    AddButton("btnNew", "Add...", [this] { btnNewClick(); });
    SetDeleteButton(AddButton("btnDelete", "Delete...", [this] { btnDeleteClick(); }));
}

void TfmDictionaryLinkPage::UpdateButtons()
{
    TfmLinkListPage::UpdateButtons();
    // Add needs an open list, which may be empty; Delete needs a row as well. Both names come from
    // the constructor, so the lookups do not return null.
    Button(QStringLiteral("btnNew"))->setEnabled(ListOpen() && Editable);
    Button(QStringLiteral("btnDelete"))->setEnabled(ListHasRows() && Editable);
}

void TfmDictionaryLinkPage::btnNewClick()
{
    if (!ListOpen() || !Editable)
        return;
    if (ShowDictionary(m_code, nullptr, QString(), QString(), true, true, false, 0) <= 0)
        return;
    // The picks are read from the dictionary window's own grid after the choice, so the window and
    // its dataset are both tested before use.
    TdictTemplate* window = DictionaryWindow(m_code);
    DataSet* dictionary = window ? window->grdData()->dataSet() : nullptr;
    if (!dictionary)
        return;
    AddRows(GetSelectedValues(*window->grdData(), QStringLiteral("id"), false), *dictionary);
    UpdateButtons();
}

int TfmDictionaryLinkPage::AddRows(const QVariantList& Ids, DataSet& Dictionary)
{
    ClientDataSet* list = List();
    int added = 0;
    // the rows picked together are stored together, or none is
    PostRowsTogether(*list, [&] {
        for (const QVariant& value : Ids) {
            const qint64 id = value.toLongLong();
            // Besides testing that the id exists, locate makes its row the current one, and
            // CopyDisplay and the reading of Name below depend on that. With ids {5, 0, 9} all but
            // 0 in the dictionary and 9 already listed, only 5 is added and the result is 1.
            if (!ListOpen() || id <= 0 || !Dictionary.locate(QStringLiteral("id"), id))
                continue;
            // a row listed twice would count twice wherever the lists are summed up
            if (list->locate(m_idColumn, id))
                continue;
            list->append();
            list->fieldByName(m_idColumn).setAsInteger(id);
            list->fieldByName(QStringLiteral("Subj_id")).setAsInteger(SubjectId());
            // The display columns are copied from the dictionary row so that the new row shows its
            // texts without the list being read again.
            CopyDisplay(Dictionary);
            // read before the write: a row found gone has the lists read again
            const Field* nameField = Dictionary.findField(QStringLiteral("Name"));
            const QString name = nameField ? nameField->asString() : QString();
            try {
                // If the dictionary row is the one found gone, the error is rethrown with that
                // row's name; for another column it passes on unchanged. Either way it leaves the
                // lambda, so PostRowsTogether sees the failure and the remaining ids are not
                // tried.
                list->post();
            } catch (const ReferenceDeletedMeanwhile& gone) {
                // of several rows picked, the kind alone does not tell which is gone
                if (gone.Column.compare(m_idColumn, Qt::CaseInsensitive) == 0)
                    throw gone.NamedAs(name);
                throw;
            }
            ++added;
        }
    });
    return added;
}

void TfmDictionaryLinkPage::btnDeleteClick()
{
    if (!ListHasRows() || !Editable)
        return;
    DeleteGridRecords(grdData(), TranslateText(m_question));
    UpdateButtons();
}

} // namespace vcrm

#include "moc_TfmDictionaryLinkPage.cpp"
