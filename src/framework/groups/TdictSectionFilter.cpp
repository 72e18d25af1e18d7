#include "framework/groups/TdictSectionFilter.h"

#include "controls/ControlTypes.h"
#include "core/CommandGuard.h"
#include "core/MessageDlg.h"
#include "core/Sections.h"
#include "core/SectionsRoutines.h"
#include "core/TdmModify.h"
#include "framework/groups/SectionConnection.h"
#include "framework/groups/TSectionFilter.h"
#include "framework/groups/TfrmSectionFilterEdit.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace vcrm {

namespace {

const QString kTable = QStringLiteral("cm_SectionFilter");

} // namespace

TdictSectionFilter::TdictSectionFilter(int SectionId, QWidget* parent)
    : QDialog(parent)
    , m_sectionId(SectionId)
{
    setObjectName(QStringLiteral("dictSectionFilter"));
    setWindowTitle(TranslateText(QStringLiteral("Section filters")));
    m_qrSectionFilter = new SqlQuery(this);
    m_qrSectionFilter->setConnection(&GroupsConnection());
    m_qrSectionFilter->setSql(QStringLiteral("select * from cm_SectionFilter") +
                              (SectionId > 0 ? QStringLiteral(" where Section_id = :Section_id") : QString()) +
                              QStringLiteral(" order by DisplayName"));
    m_cdSectionFilter = new ClientDataSet(this);
    m_cdSectionFilter->setProvider(m_qrSectionFilter);
    m_cdSectionFilter->setAfterOpen([](DataSet& d) {
        for (int i = 0; i < d.fieldCount(); ++i) {
            Field& f = d.field(i);
            f.setReadOnly(false);
            if (f.fieldName().compare(QStringLiteral("id"), Qt::CaseInsensitive) != 0)
                f.setTag(f.tag() | kWrittenFieldTag);
        }
    });
    m_cdSectionFilter->setBeforePost([](DataSet& d) {
        if (!dmModify)
            throw Error(QStringLiteral("The filters have no record writer"));
        dmModify->SaveRecord(kTable, d);
    });
    m_cdSectionFilter->setBeforeDelete([](DataSet& d) {
        if (!dmModify)
            throw Error(QStringLiteral("The filters have no record writer"));
        dmModify->DeleteRecord(kTable, d, TranslateText(QStringLiteral("msgDeleteSectionFilter")));
    });
    buildControls();
    resize(720, 440);
    Refresh();
}

TdictSectionFilter::~TdictSectionFilter()
{
    m_grid->setDataSet(nullptr);
}

void TdictSectionFilter::buildControls()
{
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("grdData"));
    m_grid->setKeyField(QStringLiteral("id"));
    GridColumn section;
    section.fieldName = QStringLiteral("Section_id");
    section.caption = TranslateText(QStringLiteral("Section"));
    section.width = 140;
    section.kind = ColumnKind::ValueList;
    TListItems sections;
    FillSectionList(sections, nullptr, sectionKinds({0, 1, 2}));
    for (const TListItem& item : sections)
        section.valueList.push_back({qlonglong(item.Object), item.Text, QIcon()});
    GridColumn code;
    code.fieldName = QStringLiteral("Code");
    code.caption = TranslateText(QStringLiteral("Code"));
    code.width = 130;
    GridColumn name;
    name.fieldName = QStringLiteral("DisplayName");
    name.caption = TranslateText(QStringLiteral("Display name"));
    name.width = 200;
    GridColumn type;
    type.fieldName = QStringLiteral("SystemType");
    type.caption = TranslateText(QStringLiteral("Type"));
    type.kind = ColumnKind::ValueList;
    TListItems types;
    FillAddInfoTypeList(types, nullptr);
    for (const TListItem& item : types)
        type.valueList.push_back({qlonglong(item.Object), item.Text, QIcon()});
    GridColumn filter;
    filter.fieldName = QStringLiteral("FilterString");
    filter.caption = TranslateText(QStringLiteral("Filter string"));
    filter.kind = ColumnKind::Text;
    filter.width = 240;
    m_grid->setColumns({section, code, name, type, filter});
    m_grid->setDataSet(m_cdSectionFilter);
    m_grid->groupByColumn(0);

    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    const auto button = [this, buttons](const char* name, const char* text, const std::function<void()>& action) {
        auto* b = new QPushButton(TranslateText(QString::fromLatin1(text)), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, action] { runCommand(this, action); });
        return b;
    };
    m_btnAdd = button("btnAdd", "Add...", [this] { AddFilter(); });
    m_btnEdit = button("btnEdit", "Edit...", [this] { EditCurrentFilter(); });
    m_btnCopy = button("btnCopy", "Copy...", [this] { CopyFilter(); });
    m_btnDelete = button("btnDelete", "Delete...", [this] { DeleteFilter(); });
    m_btnRefresh = button("btnRefresh", "Refresh", [this] { Refresh(); });
    buttons->addStretch();
    m_btnSave = button("btnSave", "Save...", [this] { promptSave(); });
    m_btnLoad = button("btnLoad", "Load...", [this] { promptLoad(); });
    auto* close = button("btnClose", "Close", [this] { accept(); });
    close->setDefault(true);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);

    const auto key = [this](const QKeySequence& keys, const std::function<void()>& action) {
        auto* s = new QShortcut(keys, m_grid);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, [this, action] { runCommand(this, action); });
    };
    key(QKeySequence(Qt::Key_Insert), [this] { AddFilter(); });
    key(QKeySequence(Qt::ALT | Qt::Key_Return), [this] { EditCurrentFilter(); });
    key(QKeySequence(Qt::Key_F2), [this] { EditCurrentFilter(); });
    key(QKeySequence(Qt::Key_Delete), [this] { DeleteFilter(); });
    key(QKeySequence(Qt::Key_F5), [this] { Refresh(); });
    key(QKeySequence(Qt::Key_A), [this] { m_grid->selectAll(); });
    connect(m_grid, &CustomGrid::rowDoubleClicked, this, [this] { runCommand(this, [this] { EditCurrentFilter(); }); });
    connect(m_grid, &CustomGrid::focusedRowChanged, this, [this] { UpdateButtons(); });
}

void TdictSectionFilter::SetReadOnly(bool Value)
{
    m_readOnly = Value;
    UpdateButtons();
}

bool TdictSectionFilter::CanAdd() const
{
    return !m_readOnly && m_cdSectionFilter->isActive() && !m_cdSectionFilter->isEditing();
}

bool TdictSectionFilter::CanChange() const
{
    return CanAdd() && !m_cdSectionFilter->isEmpty();
}

void TdictSectionFilter::UpdateButtons()
{
    m_btnRefresh->setEnabled(true);
    m_btnAdd->setEnabled(CanAdd());
    m_btnLoad->setEnabled(CanAdd());
    for (QPushButton* b : {m_btnEdit, m_btnCopy, m_btnDelete, m_btnSave})
        b->setEnabled(CanChange());
}

void TdictSectionFilter::Refresh()
{
    m_cdSectionFilter->close();
    if (m_sectionId > 0)
        m_qrSectionFilter->paramByName(QStringLiteral("Section_id")).setAsInteger(m_sectionId);
    m_cdSectionFilter->open();
    m_grid->expandAll();
    UpdateButtons();
}

bool TdictSectionFilter::EditFilter(const QString& Caption, int Mode)
{
    TSectionFilter filter;
    ClientDataSet& data = *m_cdSectionFilter;
    if (Mode == 0) {
        const Field* section = data.isEmpty() ? nullptr : data.findField(QStringLiteral("Section_id"));
        filter.Section_id = section && !section->isNull() ? int(section->asInteger())
                                                          : (m_sectionId > 0 ? m_sectionId : 1);
        filter.SystemType = 0;
    } else {
        filter.LoadFromDataSet(data);
        if (Mode == 2)
            filter.id = -1; // a copy is a new definition that keeps the code until changed
    }
    const bool ok = EditSectionFilter(Caption, filter, this, Mode != 2);
    if (ok) {
        if (Mode == 1)
            data.edit();
        else
            data.append();
        try {
            filter.SaveToDataSet(data);
            data.post();
        } catch (...) {
            data.cancel();
            UpdateButtons();
            throw;
        }
    }
    UpdateButtons();
    return ok;
}

bool TdictSectionFilter::AddFilter()
{
    return CanAdd() && EditFilter(TranslateText(QStringLiteral("msgAddSectionFilter")), 0);
}

bool TdictSectionFilter::EditCurrentFilter()
{
    return CanChange() && EditFilter(TranslateText(QStringLiteral("msgEditSectionFilter")), 1);
}

bool TdictSectionFilter::CopyFilter()
{
    return CanChange() && EditFilter(TranslateText(QStringLiteral("msgCopySectionFilter")), 2);
}

bool TdictSectionFilter::DeleteFilter()
{
    if (!CanChange())
        return false;
    if (ShowMessageDlg(TranslateText(QStringLiteral("msgDelSectionFilter")), mtConfirmation, MsgButtons::YesNo, 0, mbOK)
        != ModalResult::mrYes)
        return false;
    m_cdSectionFilter->deleteRecord();
    UpdateButtons();
    return true;
}

QString TdictSectionFilter::ProposedFileName() const
{
    if (m_cdSectionFilter->isEmpty())
        return QStringLiteral("Filter");
    TSectionFilter filter;
    filter.LoadFromDataSet(*m_cdSectionFilter);
    QString name = FindSection(filter.Section_id).Caption + QStringLiteral(" - ") + filter.DisplayName;
    for (const QChar c : QStringLiteral("<>\"?*/\\|:"))
        name.remove(c);
    return name;
}

void TdictSectionFilter::SaveFilterToFile(const QString& FileName)
{
    if (!CanChange())
        return;
    TSectionFilter filter;
    filter.LoadFromDataSet(*m_cdSectionFilter);
    filter.SaveToFile(FileName);
}

bool TdictSectionFilter::LoadFilterFromFile(const QString& FileName)
{
    if (!CanAdd() || !QFileInfo::exists(FileName))
        return false;
    TSectionFilter filter;
    filter.LoadFromFile(FileName);
    filter.id = -1;
    if (!filter.Edit(TranslateText(QStringLiteral("Loading from file"))))
        return false;
    m_cdSectionFilter->append();
    try {
        filter.SaveToDataSet(*m_cdSectionFilter);
        m_cdSectionFilter->post();
    } catch (...) {
        m_cdSectionFilter->cancel();
        throw;
    }
    UpdateButtons();
    return true;
}

void TdictSectionFilter::promptSave()
{
    if (!CanChange())
        return;
    const QString name = QFileDialog::getSaveFileName(
        this, TranslateText(QStringLiteral("Save filter to file")), ProposedFileName() + QStringLiteral(".vfl"),
        TranslateText(QStringLiteral("VantorellCRM filter files (*.vfl);;All files (*)")));
    if (!name.isEmpty())
        SaveFilterToFile(name);
}

void TdictSectionFilter::promptLoad()
{
    if (!CanAdd())
        return;
    const QString name = QFileDialog::getOpenFileName(
        this, TranslateText(QStringLiteral("Load filter from file")), QString(),
        TranslateText(QStringLiteral("VantorellCRM filter files (*.vfl);;All files (*)")));
    if (!name.isEmpty())
        LoadFilterFromFile(name);
}

void ShowSectionFilterDictionary(int SectionId, QWidget* Parent)
{
    TdictSectionFilter dictionary(SectionId, Parent);
    dictionary.exec();
}

} // namespace vcrm

#include "moc_TdictSectionFilter.cpp"
