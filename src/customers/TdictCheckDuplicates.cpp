/*
 * Turns the dictionary window into a question with three answers about possible duplicates. A
 * descendant's constructor calls Build, which adds the columns, hides the dictionary's own
 * commands and creates the answer buttons and the rights panel. From then on each change of the
 * focused row goes through currentRowChanged, which shows that record's rights and updates the
 * buttons. Drawing works apart from the focused row: it reads AccessRights of the row being
 * painted and replaces text and colour accordingly.
 */
#include "customers/TdictCheckDuplicates.h"

#include "controls/ControlTypes.h"
#include "controls/TWebStyleButton.h"
#include "forms/GridRoutines.h"
#include "forms/TfmSubjectRights.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridColumn.h"
#include "platform/grid/GridTypes.h"
#include "platform/i18n/TranslateText.h"

#include <QBoxLayout>
#include <QLabel>

namespace vcrm {

namespace {

TWebStyleButton* answerButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* button = new TWebStyleButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setCaption(caption);
    button->setAlignment(ControlTypes::taCenter);
    // At least 110 wide, else the caption plus 20: a caption of 80 gives 110, one of 130 gives
    // 150.
    button->setFixedSize(qMax(110, button->fontMetrics().horizontalAdvance(caption) + 20), 21);
    return button;
}

const QColor kUnreadable(Qt::gray);

} // namespace

TdictCheckDuplicates::TdictCheckDuplicates(QWidget* parent, const QString& Name, const QString& RightsTable)
    : TdictTemplate(parent)
    , m_rightsTable(RightsTable)
{
    setObjectName(Name);
}

// To be called once: a second call would add the columns, buttons and panel again. The C strings
// are keys for TranslateText, while Caption and Title are shown as given, so the descendant
// translates them first.
void TdictCheckDuplicates::Build(const QString& Caption, const QString& Title, const char* GoToCaption,
                                 const char* AddCaption, const char* AccessCaption, std::initializer_list<Column> Columns,
                                 QStringList MaskedFields)
{
    setWindowTitle(Caption);
    lblTitle()->setText(Title);
    lblTitle()->setWordWrap(true);
    m_masked = std::move(MaskedFields);
    grdData()->setKeyField(QStringLiteral("ID"));
    for (const Column& c : Columns) {
        GridColumn column;
        // Hidden columns are added as well, with visible set to false.
        column.fieldName = QString::fromLatin1(c.field);
        column.caption = TranslateText(QString::fromLatin1(c.caption));
        column.visible = c.visible;
        column.width = 150;
        grdData()->addColumn(column);
    }

    // the three answers take the place of the dictionary's commands
    for (TWebStyleButton* b : {btnNew(), btnCopy(), btnEdit(), btnDelete(), btnOK(), btnCancel()})
        b->hide();
    // Hidden buttons must not keep the Enter and Esc roles, which pass to "Add new" and "Continue
    // editing" below.
    btnOK()->setDefaultButton(false);
    btnCancel()->setCancelButton(false);
    m_btnGoTo = answerButton(pnlButtons(), "btnGoTo", TranslateText(QString::fromLatin1(GoToCaption)));
    m_btnAddNew = answerButton(pnlButtons(), "btnAddNew", TranslateText(QString::fromLatin1(AddCaption)));
    m_btnAddNew->setDefaultButton(true);
    m_btnContinue = answerButton(pnlButtons(), "btnContinue", TranslateText(QStringLiteral("Continue editing")));
    m_btnContinue->setCancelButton(true);
    if (auto* row = qobject_cast<QBoxLayout*>(pnlButtons()->layout())) {
        // "Go to" comes before the dictionary's hidden buttons, the other two answers after them.
        row->insertWidget(0, m_btnGoTo);
        row->addWidget(m_btnAddNew);
        row->addWidget(m_btnContinue);
    }
    // "go to" only chooses a record: nothing is deleted here
    connect(m_btnGoTo, &QAbstractButton::clicked, this, [this] {
        if (m_btnGoTo->isEnabled())
            done(5);
    });
    connect(m_btnAddNew, &QAbstractButton::clicked, this, [this] { done(1); });
    connect(m_btnContinue, &QAbstractButton::clicked, this, [this] { done(2); });

    // The panel is a sibling of the button panel. Inserting it at the button panel's index below
    // pushes the buttons down by one, so it ends up directly above them.
    m_pnlAccess = new QWidget(pnlButtons()->parentWidget());
    m_pnlAccess->setObjectName(QStringLiteral("pnlAccess"));
    m_pnlAccess->setMinimumHeight(150);
    auto* access = new QVBoxLayout(m_pnlAccess);
    access->setContentsMargins(6, 4, 6, 4);
    m_lblAccess = new QLabel(TranslateText(QString::fromLatin1(AccessCaption)), m_pnlAccess);
    m_lblAccess->setObjectName(QStringLiteral("lblAccess"));
    m_lblAccess->setWordWrap(true);
    access->addWidget(m_lblAccess);
    if (auto* main = qobject_cast<QBoxLayout*>(pnlButtons()->parentWidget()->layout()))
        main->insertWidget(main->indexOf(pnlButtons()), m_pnlAccess);

    connect(grdData(), &CustomGrid::focusedRowChanged, this, [this] { currentRowChanged(); });
    resize(640, 480);
}

void TdictCheckDuplicates::FormShow()
{
    TdictTemplate::FormShow();
    // The row focused at opening gets its rights and button state even if no row change was
    // signalled for it.
    currentRowChanged();
}

void TdictCheckDuplicates::currentRowChanged()
{
    DataSet* data = MainDataSet();
    if (data && data->isActive() && !data->isEmpty()) {
        // The frame is made once and reused for later rows. m_pnlAccess is its parent and deletes
        // it.
        if (!m_rights) {
            m_rights = new TfmSubjectRights(m_pnlAccess);
            m_rights->SetRightsTable(m_rightsTable);
            m_rights->Editable = false;
            m_pnlAccess->layout()->addWidget(m_rights);
        }
        m_rights->ShowRights(data->fieldByName(QStringLiteral("ID")).asInteger());
        m_rights->UpdateButtons();
    }
    // Runs without a current record too, so that "Go to" is then disabled.
    UpdateButtons();
}

bool TdictCheckDuplicates::CurrentRowReadable() const
{
    DataSet* data = MainDataSet();
    // Only "1" counts as readable. The test for an active, non-empty data set comes first, because
    // the field has no current record to read otherwise.
    return data && data->isActive() && !data->isEmpty()
           && data->fieldByName(QStringLiteral("AccessRights")).asString() == QLatin1String("1");
}

void TdictCheckDuplicates::UpdateButtons()
{
    TdictTemplate::UpdateButtons();
    // The button is null until Build has run, and an update may come before that. GoToAllowed is
    // asked only for a readable row.
    if (m_btnGoTo)
        m_btnGoTo->setEnabled(CurrentRowReadable() && GoToAllowed());
}

QString TdictCheckDuplicates::rowValue(int SourceRow, const QString& FieldName) const
{
    // Reads the given row without moving the current record, which painting must not do. No data
    // set, a negative row or an unknown field gives an empty string, which equals neither "0" nor
    // "1".
    DataSet* data = MainDataSet();
    if (!data || SourceRow < 0)
        return QString();
    const Field* field = data->findField(FieldName);
    return field ? data->storedValue(SourceRow, field->index()).toString() : QString();
}

QString TdictCheckDuplicates::CellText(int SourceRow, const QString& FieldName, const QString& Text) const
{
    // Both conditions are needed: an unreadable row keeps its unmasked texts, such as the name,
    // and a readable row keeps them all.
    if (rowValue(SourceRow, QStringLiteral("AccessRights")) == QLatin1String("0")
        && m_masked.contains(FieldName, Qt::CaseInsensitive))
        return TranslateText(QStringLiteral("no access"));
    return Text;
}

void TdictCheckDuplicates::grdDataCustomDrawCell(GridCellStyle& cell)
{
    // The base class styles the cell first, so that the grey set below wins over its colour.
    TdictTemplate::grdDataCustomDrawCell(cell);
    if (cell.sourceRow < 0 || cell.column < 0)
        return;
    cell.text = CellText(cell.sourceRow, grdData()->column(cell.column).fieldName, cell.text);
    if (rowValue(cell.sourceRow, QStringLiteral("AccessRights")) == QLatin1String("0"))
        cell.textColor = kUnreadable;
}

} // namespace vcrm

#include "moc_TdictCheckDuplicates.cpp"
