/*
 * Builds dictionary windows that show a list with a detail page beneath it, one for document types
 * and one for signature types. The shared base moves the template's grid into a splitter and adds
 * the page; the derived constructors supply the page's names, a factory for its frame, the columns
 * and the data set. Moving to another row, switching pages or a data set change leads to
 * UpdateDetails, which makes the frame on first use and gives it the current row's id. Until then
 * the frame pointer is null, and code that uses it has to allow for that.
 */
#include "documents/TdictDocumentDictionaries.h"

#include "controls/TWebPageControl.h"
#include "controls/TWebTabSheet.h"
#include "core/CommandGuard.h"
#include "core/DataHelpers.h"
#include "forms/GridRoutines.h"
#include "documents/TfmDocumentDetailFrame.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/DataSource.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"
#include "documents/TdmDocuments.h"

#include <QLayout>
#include <QSplitter>
#include <QVBoxLayout>

namespace vcrm {

namespace {

// The caption is translated, while the field name stays as written because it has to match a
// column of the data set.
GridColumn column(const char* field, const char* caption, bool visible = true, ColumnKind kind = ColumnKind::Auto)
{
    GridColumn c;
    c.fieldName = QString::fromLatin1(field);
    c.caption = TranslateText(QString::fromLatin1(caption));
    c.visible = visible;
    c.kind = kind;
    return c;
}

} // namespace

// The page name and caption are used up during construction; the factory is kept because the frame
// is made only when the page is first shown.
TdictDocumentDetails::TdictDocumentDetails(const char* pageName, const char* pageCaption, FrameFactory factory,
                                           QWidget* parent)
    : TdictTemplate(parent)
    , m_factory(std::move(factory))
{
    QLayout* items = pnlItems()->layout();
    // The grid leaves the layout first, since the splitter becomes its parent and takes over its
    // geometry.
    items->removeWidget(grdData());
    auto* splitter = new QSplitter(Qt::Vertical, pnlItems());
    splitter->setObjectName(QStringLiteral("spDetails"));
    items->addWidget(splitter);
    splitter->addWidget(grdData());
    m_pcDetails = new TWebPageControl(splitter);
    m_pcDetails->setObjectName(QStringLiteral("pcDetails"));
    splitter->addWidget(m_pcDetails);
    // Favours the list over the details when height is shared out. Qt combines these factors with
    // the widgets' initial sizes, so the result is not an exact 3 to 2 split.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    m_page = new TWebTabSheet(m_pcDetails, TranslateText(QString::fromLatin1(pageCaption)));
    m_page->setObjectName(QString::fromLatin1(pageName));
    // ShowDetails adds the frame through the page's layout, so the layout has to exist before the
    // first call.
    new QVBoxLayout(m_page);
    m_page->layout()->setContentsMargins(0, 0, 0, 0);
    connect(m_pcDetails, &TWebPageControl::changed, this, [this] { runCommand(this, [this] { UpdateDetails(); }); });
    connect(grdData(), &CustomGrid::focusedRowChanged, this, [this](int) { runCommand(this, [this] { UpdateDetails(); }); });
    // the list's cursor moves by a locate or a refresh too
    connect(dsMain(), &DataSource::dataSetChanged, this, [this] {
        // A data set change that leaves the cursor on the same row must not reload the details.
        // With the frame on id 7 and the cursor still on 7 nothing happens; after a locate to 9
        // the details follow. A hidden window is left alone.
        if (isVisible() && (!m_frame || m_frame->MasterId() != GetCurrentId()))
            runCommand(this, [this] { UpdateDetails(); });
    });
    resize(680, 520);
}

DataSet* TdictDocumentDetails::GetDataSet() const
{
    return MainDataSet();
}

int TdictDocumentDetails::GetSelectedCount() const
{
    return GetGridSelectedCount(grdData());
}

void TdictDocumentDetails::GetFieldValue(const QString& FieldName, QVariant& Value) const
{
    Value = GetDataSetFieldValue(GetDataSet(), FieldName);
}

// Gives -1 when there is no id value, for example on an empty list, and ShowDetails passes that on
// as the master id.
int TdictDocumentDetails::GetCurrentId() const
{
    QVariant id;
    GetFieldValue(QStringLiteral("id"), id);
    return HasValue(id) ? id.toInt() : -1;
}

bool TdictDocumentDetails::HasSelection() const
{
    return GetSelectedCount() > 0;
}

// Linked rows are loaded just for the page on top; otherwise an existing frame merely gets its
// read-only state and buttons refreshed.
void TdictDocumentDetails::UpdateDetails()
{
    if (!m_pcDetails)
        return;
    if (m_pcDetails->activePage() == m_page)
        ShowDetails();
    else
        UpdateDetailButtons();
}

void TdictDocumentDetails::ShowDetails()
{
    // Made once and reused for later rows. The page is its parent and deletes it.
    if (!m_frame) {
        m_frame = m_factory(m_page);
        m_page->layout()->addWidget(m_frame);
        m_frame->show();
    }
    // the detail lists are part of what the window may change: read-only
    // for whoever may not change the dictionary
    m_frame->SetReadOnly(ReadOnly());
    m_frame->SetMasterId(GetCurrentId());
}

void TdictDocumentDetails::UpdateDetailButtons()
{
    if (m_frame) {
        m_frame->SetReadOnly(ReadOnly());
        m_frame->UpdateButtons();
    }
}

// The template's buttons come first, then the frame, so a change of the read-only state reaches
// the detail list too.
void TdictDocumentDetails::UpdateButtons()
{
    TdictTemplate::UpdateButtons();
    UpdateDetailButtons();
}

TdictDocumentType::TdictDocumentType(QWidget* parent)
    : TdictDocumentDetails("tsSignatureTypes", "pSignatureTypes",
                           [](QWidget* page) { return new TfmSignatureTypesInDocumentType(page); }, parent)
{
    setObjectName(QStringLiteral("dictDocumentType"));
    SetTitle(TranslateText(QStringLiteral("Document types")));
    grdData()->setColumns({column("id", "id", false), column("Code", "Code"), column("Name", "Name"),
                           column("Description", "Description", true, ColumnKind::Memo)});
    // Without the data module the window is still built, just with no data set attached.
    if (dmDocuments)
        SetMainDataSet(&dmDocuments->cdDocumentType());
}

TdictDocumentSignatureType::TdictDocumentSignatureType(QWidget* parent)
    : TdictDocumentDetails("tsContacts", "pContacts",
                           [](QWidget* page) { return new TfmContactInDocumentSignatureType(page); }, parent)
{
    setObjectName(QStringLiteral("dictDocumentSignatureType"));
    SetTitle(TranslateText(QStringLiteral("Document signature types")));
    // The id column is hidden from the user; GetCurrentId reads the id from the data set and not
    // from the grid.
    grdData()->setColumns({column("id", "id", false), column("Name", "Name"),
                           column("Description", "Description", true, ColumnKind::Memo)});
    if (dmDocuments)
        SetMainDataSet(&dmDocuments->cdDocumentSignatureType());
}

} // namespace vcrm

#include "moc_TdictDocumentDictionaries.cpp"
