/*
 * Builds the two ABC dictionary windows on TdictTemplate, both over lists owned by dmCalculations.
 * One runs a calculation for the current row; the other moves a measure to and from a file through
 * an in-memory table of one record. The extra buttons take their enabled state from the template's
 * own: Calculate follows Edit, Save follows Delete and Load follows New. Running and loading check
 * CheckCanWrite for themselves, while saving to a file changes no data and does not.
 */
#include "sales/TdictABCDictionaries.h"

#include "controls/TWebStyleButton.h"
#include "core/CommandGuard.h"
#include "forms/EditFormRoutines.h"
#include "core/ServiceRoutines.h"
#include "forms/TfrmEditTemplate.h"
#include "framework/dictionaries/DictionaryForms.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Field.h"
#include "platform/data/MemTable.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"
#include "platform/widgets/FileDialogs.h"
#include "sales/ABCCalculationRun.h"
#include "sales/TdmCalculations.h"

#include <QBoxLayout>
#include <QFrame>
#include <QCoreApplication>
#include <QFileInfo>

namespace vcrm {

namespace {

// Serves the helpers in this namespace. Inside the two classes a bare tr finds the one inherited
// from QObject first, which is why their members call TranslateText directly.
QString tr(const char* text)
{
    return TranslateText(QString::fromLatin1(text));
}

// The caption goes through translation, while the field name is used as it stands and has to match
// the data set.
GridColumn column(const char* field, const char* caption, bool visible = true)
{
    GridColumn c;
    c.fieldName = QString::fromLatin1(field);
    c.caption = tr(caption);
    c.visible = visible;
    return c;
}

// Shows the stored number as a word, 1 as Company and 2 as Product. The column starts hidden in
// both windows.
GridColumn dataTypeColumn()
{
    GridColumn c = column("DataType", "Data type", false);
    c.kind = ColumnKind::ValueList;
    c.valueList = {{1, TranslateText(QStringLiteral("Company")), {}}, {2, TranslateText(QStringLiteral("Product")), {}}};
    return c;
}

// The double semicolon separates the two filters, as in Qt's file dialogs.
QString fileFilter()
{
    return TranslateText(QStringLiteral("ABC Measure file")) + QStringLiteral(" (*.ABCm);;") + TranslateText(QStringLiteral("All files")) + QStringLiteral(" (*)");
}

// The extra buttons go after Delete, before OK and Cancel.
void addButton(TdictTemplate* dictionary, TWebStyleButton* button, int after)
{
    // If the panel's layout is not a box layout the cast gives null and the button is not placed
    // in the row.
    if (auto* row = qobject_cast<QBoxLayout*>(dictionary->pnlButtons()->layout()))
        row->insertWidget(after, button);
}

} // namespace

TdictABCCalculations::TdictABCCalculations(QWidget* parent)
    : TdictTemplate(parent)
{
    setObjectName(QStringLiteral("dictABCCalculations"));
    SetTitle(TranslateText(QStringLiteral("ABCCalculations")));
    grdData()->setColumns({column("id", "id", false), column("Name", "Name"), column("DateBegin", "Date begin"),
                           column("DateEnd", "Date end"), column("Description", "Description", false),
                           column("APercent", "A %"), column("BPercent", "B %"), column("CPercent", "C %", false),
                           column("MeasureName", "Measure"), column("ResponsibleName", "Responsible", false),
                           dataTypeColumn()});
    grdData()->setGroupPanelVisible(false);
    m_btnCalculate = CommandButton(pnlButtons(), "btnCalculate", "Calculate...");
    m_btnCalculate->setFixedWidth(90);
    // Position 4 in the button row counts from 0, so a button added to the template's row ahead of
    // it would shift where this one belongs.
    addButton(this, m_btnCalculate, 4);
    connect(m_btnCalculate, &QAbstractButton::clicked, this,
            [this] { runCommand(this, [this] { btnCalculateClick(); }); });
    // The window can be built without the data module; it then has no main data set.
    if (dmCalculations)
        SetMainDataSet(&dmCalculations->cdCalculation());
    resize(720, 420);
}

void TdictABCCalculations::UpdateButtons()
{
    TdictTemplate::UpdateButtons();
    // The button is null until the constructor has made it, and an update may arrive before that.
    if (m_btnCalculate)
        m_btnCalculate->setEnabled(btnEdit()->isEnabled());
}

void TdictABCCalculations::btnCalculateClick()
{
    // a run rewrites the class table and stamps the row: a write like any other
    if (!CheckCanWrite())
        return;
    RunABCCalculation();
    // The run may have changed the current row, so the button states are worked out again.
    UpdateButtons();
}

TdictABCMeasure::TdictABCMeasure(QWidget* parent)
    : TdictTemplate(parent)
    , m_memData(new MemTable(this))
{
    setObjectName(QStringLiteral("dictABCMeasure"));
    SetTitle(TranslateText(QStringLiteral("ABCMeasure")));
    GridColumn description = column("Description", "Description");
    description.kind = ColumnKind::Memo;
    grdData()->setColumns({column("id", "id", false), column("Name", "Name"), description,
                           column("SQLText", "SQL", false), dataTypeColumn()});
    grdData()->setGroupPanelVisible(false);
    m_btnSaveToFile = CommandButton(pnlButtons(), "btnSaveToFile", "Save...");
    m_btnLoadFromFile = CommandButton(pnlButtons(), "btnLoadFromFile", "Load...");
    addButton(this, m_btnSaveToFile, 4);
    addButton(this, m_btnLoadFromFile, 5);
    connect(m_btnSaveToFile, &QAbstractButton::clicked, this,
            [this] { runCommand(this, [this] { btnSaveToFileClick(); }); });
    connect(m_btnLoadFromFile, &QAbstractButton::clicked, this,
            [this] { runCommand(this, [this] { btnLoadFromFileClick(); }); });
    // The table holds the same four fields that SaveToFile and LoadFromFile copy by name. A field
    // added to measures has to be added here and in both loops to travel with the file. The id is
    // left out, so a loaded measure does not bring the key of the one it was saved from.
    m_memData->setObjectName(QStringLiteral("MemData"));
    m_memData->createDataSet({{QStringLiteral("Name"), FieldType::String, 150},
                              {QStringLiteral("Description"), FieldType::Memo},
                              {QStringLiteral("SQLText"), FieldType::Memo},
                              {QStringLiteral("DataType"), FieldType::Integer}});
    if (dmCalculations)
        SetMainDataSet(&dmCalculations->cdMeasure());
    // Called here because a virtual call made in the base constructor would not reach this class's
    // override.
    UpdateReadOnly();
    resize(640, 400);
}

TdictABCMeasure::~TdictABCMeasure() = default;

void TdictABCMeasure::UpdateReadOnly()
{
    // only administrators change measures, whatever "UserCanChangeDictionary" says
    SetReadOnly(!CurrentUserIsAdmin);
}

void TdictABCMeasure::UpdateButtons()
{
    TdictTemplate::UpdateButtons();
    // The two buttons are created one right after the other, so testing the first stands for both.
    if (!m_btnSaveToFile)
        return;
    m_btnSaveToFile->setEnabled(btnDelete()->isEnabled());
    m_btnLoadFromFile->setEnabled(btnNew()->isEnabled());
}

void TdictABCMeasure::btnSaveToFileClick()
{
    DataSet* measures = MainDataSet();
    if (!measures || !measures->isActive() || measures->isEmpty())
        return;
    // The dialog starts in the program's folder until a file has been chosen. After that it starts
    // in the folder of the last one, which saving and loading share.
    const QString folder = m_lastFolder.isEmpty() ? QCoreApplication::applicationDirPath() : m_lastFolder;
    const QString name = measures->fieldByName(QStringLiteral("Name")).asString();
    const QString file = ChooseSaveFile(this, QString(), folder + QLatin1Char('/') + name, fileFilter());
    if (file.isEmpty())
        return;
    m_lastFolder = QFileInfo(file).absolutePath();
    // A name without an extension gets one: "margin" becomes "margin.ABCm", while "margin.txt" is
    // kept as typed.
    SaveToFile(QFileInfo(file).suffix().isEmpty() ? file + QStringLiteral(".ABCm") : file);
}

void TdictABCMeasure::SaveToFile(const QString& FileName)
{
    DataSet* measures = MainDataSet();
    if (!measures || !measures->isActive() || measures->isEmpty())
        return;
    // Emptied first, so the file holds the current measure alone and nothing from an earlier save
    // or load.
    m_memData->emptyTable();
    m_memData->append();
    for (const char* name : {"Name", "Description", "SQLText", "DataType"})
        m_memData->fieldByName(QString::fromLatin1(name))
            .setValue(measures->fieldByName(QString::fromLatin1(name)).value());
    m_memData->post();
    m_memData->saveToFile(FileName);
}

void TdictABCMeasure::btnLoadFromFileClick()
{
    DataSet* measures = MainDataSet();
    if (!measures || !measures->isActive())
        return;
    const QString folder = m_lastFolder.isEmpty() ? QCoreApplication::applicationDirPath() : m_lastFolder;
    const QString file =
        ChooseOpenFile(this, QString(), folder, fileFilter());
    if (file.isEmpty())
        return;
    m_lastFolder = QFileInfo(file).absolutePath();
    LoadFromFile(file);
}

// Takes the first record of the file into a new row and opens it in the edit form. The list and
// the right to write are checked before the file is read, so a refused load leaves the list as it
// was.
void TdictABCMeasure::LoadFromFile(const QString& FileName)
{
    DataSet* measures = MainDataSet();
    if (!measures || !measures->isActive() || !CheckCanWrite())
        return;
    m_memData->loadFromFile(FileName);
    // Thrown before the insert below, so an empty file does not leave the list with a half-made
    // row.
    if (m_memData->isEmpty())
        throw Error(TranslateText(QStringLiteral("msgABCMeasureFileIsEmpty")));
    m_memData->first();
    // Starts a new row, so loading does not overwrite the measure that was current.
    measures->insert();
    for (const char* name : {"Name", "Description", "SQLText", "DataType"})
        measures->fieldByName(QString::fromLatin1(name))
            .setValue(m_memData->fieldByName(QString::fromLatin1(name)).value());
    // the SQL of a file runs on the database later: the user sees it and
    // confirms it before it is stored
    EditWithEditForm(EditForm, AddCaption, grdData(), [this] { UpdateButtons(); }, false);
}

} // namespace vcrm

#include "moc_TdictABCDictionaries.cpp"
