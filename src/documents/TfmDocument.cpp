/*
 * Implements the frame of the Documents section: the filter panel, the detail pages and the stored
 * layout. The filter values live in TfmDocumentData and the controls mirror them. User input
 * passes through a guarded handler to a setter, which changes the data inside an update and then
 * brings the controls back in line; a counter keeps that mirroring from being taken for new input.
 * The frame has to be constructed, initialized and activated in that order, and its control
 * handlers stay silent until activation. Detail pages are described by factories, so code reaching
 * for a page must expect that its content does not exist yet.
 */
#include "documents/TfmDocument.h"

#include "controls/DrawnIcons.h"
#include "controls/TWebPageControl.h"
#include "controls/TWebPanel.h"
#include "controls/TWebTabSheet.h"
#include "core/CommandGuard.h"
#include "core/MessageDlg.h"
#include "core/SectionEventCode.h"
#include "core/Sections.h"
#include "core/ServiceRoutines.h"
#include "core/TEventsDispatcher.h"
#include "core/TStorage.h"
#include "documents/TdmDocuments.h"
#include "documents/TfmDocumentData.h"
#include "documents/TfmLinkedDocuments.h"
#include "documents/TfmSignatures.h"
#include "forms/GridRoutines.h"
#include "framework/addinfo/TfmAddInfo.h"
#include "framework/addinfo/TfrmRich.h"
#include "framework/templates/IDetailPage.h"
#include "framework/templates/SectionTemplateTools.h"
#include "framework/templates/StandardDetailPages.h"
#include "framework/templates/TDetailsPanel.h"
#include "framework/templates/TFramePage.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"
#include "products/TfmProductsIn.h"
#include "platform/util/DateTimeUtil.h"
#include "platform/widgets/RefillingComboBox.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace vcrm {

namespace {

constexpr int kDocumentsSection = 12;
constexpr int kPanelHeight = 131;
// A date edit at its minimum shows nothing: the bound is empty.
const QDate kNoDate(1899, 12, 30);

// Turns the edit's minimum back into a null date, the form in which the data holds an open bound.
// It is the counterpart of showDate.
QDate editDate(const QDateEdit* Edit)
{
    return Edit->date() <= kNoDate ? QDate() : Edit->date();
}

// A null date is shown as kNoDate, which the edit displays as blank. The edit is touched only when
// its date really differs.
void showDate(QDateEdit* Edit, const QDate& Date)
{
    const QDate shown = Date.isValid() ? Date : kNoDate;
    if (Edit->date() != shown)
        Edit->setDate(shown);
}

QDateEdit* dateEdit(QWidget* Parent, const char* Name)
{
    auto* edit = new QDateEdit(Parent);
    edit->setObjectName(QString::fromLatin1(Name));
    // Also needed by buildFilterPanel: Qt provides calendarWidget() only while the calendar popup
    // is switched on.
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(shortDateFormat());
    edit->setMinimumDate(kNoDate);
    // Qt shows this text in place of the minimum date. It is a single space because an empty
    // string would switch the feature off and the minimum date would appear.
    edit->setSpecialValueText(QStringLiteral(" "));
    return edit;
}

// Creates the layout on the first call and returns the same one later. The cast relies on the
// sheet having no layout of another kind.
QVBoxLayout* sheetLayout(TWebTabSheet& Sheet)
{
    if (!Sheet.layout()) {
        auto* layout = new QVBoxLayout(&Sheet);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    return static_cast<QVBoxLayout*>(Sheet.layout());
}

// Builds an empty script procedure: a comment line, the declaration, and a body with a
// placeholder. The description and placeholder are translated, but the declaration must stay as
// written, since it is code and not text.
QString stub(const char* Description, const char* Declaration)
{
    return QStringLiteral("// ") + TranslateText(QString::fromLatin1(Description)) + QStringLiteral("\r\n")
           + QString::fromLatin1(Declaration) + QStringLiteral("\r\nbegin\r\n  ")
           + TranslateText(QStringLiteral("//Place your code here.")) + QStringLiteral("\r\nend;\r\n\r\n");
}

} // namespace

// The picker and the section store their layouts under separate keys, so neither overwrites the
// other. For user 7 the keys are SelectDocuments\7 and Documents\7.
QString DocumentsStorageKey(bool Picker)
{
    return (Picker ? QStringLiteral("SelectDocuments\\%1") : QStringLiteral("Documents\\%1")).arg(CurrentUserID);
}

// The picker's mode is set between Initialize and Activate, so it is already in force when
// activation synchronizes the controls.
TfmDocument* CreateDocumentsFrame(QWidget* Owner, bool Picker)
{
    auto* frame = new TfmDocument(Owner, DocumentsStorageKey(Picker), kDocumentsSection);
    frame->Initialize();
    if (Picker)
        frame->SetMode(1);
    frame->Activate();
    return frame;
}

TfmDocument::TfmDocument(QWidget* Owner, const QString& KeyName, int SectionId)
    : TfmSectionTemplate(Owner, KeyName, SectionId)
{
    setObjectName(QStringLiteral("fmDocument"));
    // Tells the template which data frame to create. GetDocumentData casts without a check and
    // depends on this factory returning a TfmDocumentData.
    DataFrameClass = [](QWidget* owner, const QString& key, int section) -> std::unique_ptr<TfmSectionData> {
        return std::make_unique<TfmDocumentData>(owner, key, section);
    };
    buildFilterPanel();
    CreateDetailsPanel(detailPages());
}

TfmDocument::~TfmDocument()
{
    // a description being typed is kept; a failure to store it must not stop the close
    try {
        // Destructors are noexcept by default, so an exception leaving this one would end the
        // program.
        PostRichText();
    } catch (...) {
    }
}

void TfmDocument::buildFilterPanel()
{
    m_pnlDocuments = new TWebPanel(pnlLeft());
    m_pnlDocuments->setObjectName(QStringLiteral("pnlDocuments"));
    m_pnlDocuments->setCaption(u' ' + TranslateText(QStringLiteral("Documents")));
    m_pnlDocuments->setCanClose(true);
    m_pnlDocuments->setOpenHeight(kPanelHeight);
    // SaveLayout and LoadLayout keep the panel's state themselves, under this frame's own key.
    m_pnlDocuments->setStoreToRegistry(false);
    auto* content = new QWidget(m_pnlDocuments);
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(6, 4, 6, 4);
    auto* documentType = new RefillingComboBox(content);
    // the types other users added or deleted since are offered as stored now
    documentType->setRefill([this] { fillDocumentTypeItems(); });
    m_edDocumentType = documentType;
    m_edDocumentType->setObjectName(QStringLiteral("edDocumentType"));
    m_edDocumentType->setMaxVisibleItems(15);
    m_chkPeriodEnabled = new QCheckBox(TranslateText(QStringLiteral("Period:")), content);
    m_chkPeriodEnabled->setObjectName(QStringLiteral("chkPeriodEnabled"));
    m_edPeriodType = new QComboBox(content);
    m_edPeriodType->setObjectName(QStringLiteral("edPeriodType"));
    m_edPeriodType->setMaxVisibleItems(15);
    m_lblPeriodFrom = new QLabel(TranslateText(QStringLiteral("Show data from:")), content);
    m_lblPeriodFrom->setObjectName(QStringLiteral("lblPeriodFrom"));
    m_edPeriodFrom = dateEdit(content, "edPeriodFrom");
    m_lblPeriodTo = new QLabel(TranslateText(QStringLiteral("till:")), content);
    m_lblPeriodTo->setObjectName(QStringLiteral("lblPeriodTo"));
    m_edPeriodTo = dateEdit(content, "edPeriodTo");
    grid->addWidget(m_edDocumentType, 0, 0, 1, 2);
    grid->addWidget(m_chkPeriodEnabled, 1, 0);
    grid->addWidget(m_edPeriodType, 1, 1);
    grid->addWidget(m_lblPeriodFrom, 2, 0);
    grid->addWidget(m_edPeriodFrom, 2, 1);
    grid->addWidget(m_lblPeriodTo, 3, 0);
    grid->addWidget(m_edPeriodTo, 3, 1);
    grid->setColumnStretch(1, 1);
    m_pnlDocuments->contentLayout()->addWidget(content);
    // above the actions panel, its own height
    if (auto* left = qobject_cast<QVBoxLayout*>(pnlLeft()->layout()))
        left->insertWidget(1, m_pnlDocuments);

    // Wraps a handler so that it runs only for input from the user. Changes the code makes itself
    // raise m_controlsUpdating, and before activation the controls are still being filled; in both
    // cases writing the control's value back could overwrite the filter.
    const auto guarded = [this](std::function<void()> run) {
        return [this, run] {
            if (m_controlsUpdating == 0 && m_activated)
                runCommand(this, run);
        };
    };
    // Qt sends activated for a choice by the user and not for an index set by code.
    connect(m_edDocumentType, &QComboBox::activated, this,
            guarded([this] { SetDocumentType(GetPickEditValue(m_edDocumentType)); }));
    // Unlike activated, toggled also fires when UpdateFilterControls calls setChecked, so here the
    // counter in the guard is what prevents a loop.
    connect(m_chkPeriodEnabled, &QCheckBox::toggled, this,
            guarded([this] { SetPeriodEnabled(m_chkPeriodEnabled->isChecked()); }));
    connect(m_edPeriodType, &QComboBox::activated, this,
            guarded([this] { SetPeriodType(GetPickEditValue(m_edPeriodType)); }));
    // Waits for Enter or loss of focus, so a half-typed date is not checked against the other
    // bound.
    connect(m_edPeriodFrom, &QDateEdit::editingFinished, this,
            guarded([this] { PeriodFromEntered(editDate(m_edPeriodFrom)); }));
    connect(m_edPeriodTo, &QDateEdit::editingFinished, this,
            guarded([this] { PeriodToEntered(editDate(m_edPeriodTo)); }));
    // A day clicked in the popup calendar applies at once, without waiting for the edit to lose
    // focus.
    connect(m_edPeriodFrom->calendarWidget(), &QCalendarWidget::clicked, this,
            guarded([this] { PeriodFromEntered(editDate(m_edPeriodFrom)); }));
    connect(m_edPeriodTo->calendarWidget(), &QCalendarWidget::clicked, this,
            guarded([this] { PeriodToEntered(editDate(m_edPeriodTo)); }));
}

std::vector<TDetailPageFactory> TfmDocument::detailPages()
{
    std::vector<TDetailPageFactory> pages;
    TDetailPageFactory page;
    // One description is filled again for each of the first pages and copied into the list. The
    // section id is set once and carries over; key, caption, order and factory must be replaced
    // every time, or the previous page's value would remain.
    page.SectionId = SectionId();

    page.Key = QStringLiteral("tsProducts");
    page.Caption = QStringLiteral("pProducts");
    page.Order = 10;
    // The frame returned here is itself the page's widget, which is what ProductsPage casts to.
    page.Create = [this](TWebTabSheet& Sheet) -> IDetailPage* {
        auto* frame = new TfmProductsIn(&Sheet, TProductsInParams::DocumentLines());
        frame->setObjectName(QStringLiteral("fmProductsIn"));
        sheetLayout(Sheet)->addWidget(frame);
        frame->Initialize();
        frame->Activate();
        frame->ScriptCaller = this;
        frame->show();
        return frame;
    };
    pages.push_back(page);

    page.Key = QStringLiteral("tsSignatures");
    page.Caption = QStringLiteral("pSignatures");
    page.Order = 20;
    page.Create = [this](TWebTabSheet& Sheet) -> IDetailPage* {
        auto* signatures = new TfmSignatures;
        // The grid's columns are restored as the page is made and stored by SaveLayout under the
        // same name, so the two keys have to match.
        RestoreGridLayout(*signatures->grdData(), KeyPrefix() + QStringLiteral("SignaturesGrid"));
        // Carries the panel's state over to the signatures. Ids of 0 or less all become -1, so 12
        // stays 12 while 0 turns into -1.
        auto* host = new TFramePage(Sheet, [signatures](bool editable, qint64 id) {
            signatures->SetReadOnly(!editable);
            signatures->SetDocumentId(id > 0 ? id : -1);
        });
        host->Host(signatures);
        return host;
    };
    pages.push_back(page);

    page.Key = QStringLiteral("tsDocuments");
    page.Caption = QStringLiteral("pDocuments");
    page.Order = 30;
    page.Create = [this](TWebTabSheet& Sheet) -> IDetailPage* {
        sheetLayout(Sheet);
        auto* frame = new TfmLinkedDocuments(&Sheet, QStringLiteral("DocumentsInDocuments"), kDocumentsSection);
        frame->ScriptCaller = this; // "OnLinkDocument" runs in this section's script
        frame->SetLinkTable(QStringLiteral("cm_DocumentInDocument"));
        frame->show();
        return frame;
    };
    pages.push_back(page);

    // a changed value reads the document's row again
    pages.push_back(SectionDetailPage(SectionId(), QStringLiteral("tsAddInfo"), QStringLiteral("pAddInfo"), 40,
                                      AddInfoPageMaker(QStringLiteral("cm_DocumentInfo"), kDocumentsSection,
                                                       [this](TfmAddInfo& frame) { frame.Dispatcher().AddListener(this); })));
    pages.push_back(SectionDetailPage(SectionId(), QStringLiteral("tsFiles"), QStringLiteral("pFiles"), 50,
                                      FilesPageMaker(QStringLiteral("cm_FileInDocument"))));
    pages.push_back(SectionDetailPage(SectionId(), QStringLiteral("tsDescription"), QStringLiteral("pDescription"), 60,
                                      DescriptionPageMaker(QStringLiteral("cm_Document"))));
    // The grid is fetched by a callback because the pages are described in the constructor, when
    // the data frame may not exist; the callback then gives null.
    pages.push_back(SectionDetailPage(
        SectionId(), QStringLiteral("tsAccess"), QStringLiteral("pAccess"), 70,
        RightsPageMaker(QStringLiteral("cm_AdmDocumentRight"),
                        [this]() -> CustomGrid* { return Data() ? &Data()->GetGrid() : nullptr; })));
    return pages;
}

// Requires an existing data frame, since it dereferences Data() directly. Code that may run
// earlier tests Data() first.
TfmDocumentData& TfmDocument::GetDocumentData() const
{
    return static_cast<TfmDocumentData&>(*Data());
}

// Null as long as the details panel or the content of this page has not been made.
TfmProductsIn* TfmDocument::ProductsPage() const
{
    IDetailPage* page = DetailsPanel() ? DetailsPanel()->Content(QStringLiteral("tsProducts")) : nullptr;
    return page ? qobject_cast<TfmProductsIn*>(page->Widget()) : nullptr;
}

// The signatures sit inside a TFramePage host, so they are searched for among the host's children
// instead of by casting the page's widget.
TfmSignatures* TfmDocument::SignaturesPage() const
{
    IDetailPage* page = DetailsPanel() ? DetailsPanel()->Content(QStringLiteral("tsSignatures")) : nullptr;
    return page ? page->Widget()->findChild<TfmSignatures*>() : nullptr;
}

TfmLinkedDocuments* TfmDocument::DocumentsPage() const
{
    IDetailPage* page = DetailsPanel() ? DetailsPanel()->Content(QStringLiteral("tsDocuments")) : nullptr;
    return page ? qobject_cast<TfmLinkedDocuments*>(page->Widget()) : nullptr;
}

// --- the filter values -----------------------------------------------------------

template <class Setter>
void TfmDocument::locked(Setter&& Set)
{
    TfmDocumentData& data = GetDocumentData();
    data.BeginUpdate();
    // Refreshes the controls while the update is still open and then closes it.
    // UpdateFilterControls opens a nested update of its own, so this EndUpdate is the last one.
    // The guard also covers a throwing setter, which would otherwise leave the update open.
    const auto done = qScopeGuard([this, &data] {
        UpdateFilterControls();
        data.EndUpdate();
    });
    Set(data);
}

int TfmDocument::GetDocumentType() const { return GetDocumentData().DocumentType(); }
bool TfmDocument::GetPeriodEnabled() const { return GetDocumentData().PeriodEnabled(); }
int TfmDocument::GetPeriodType() const { return GetDocumentData().PeriodType(); }
QDate TfmDocument::GetPeriodFrom() const { return GetDocumentData().PeriodFrom(); }
QDate TfmDocument::GetPeriodTo() const { return GetDocumentData().PeriodTo(); }
bool TfmDocument::GetPeriodFromEmpty() const { return GetDocumentData().GetPeriodFromEmpty(); }
bool TfmDocument::GetPeriodToEmpty() const { return GetDocumentData().GetPeriodToEmpty(); }

void TfmDocument::SetDocumentType(int TypeId)
{
    locked([TypeId](TfmDocumentData& d) { d.SetDocumentType(TypeId); });
}

void TfmDocument::SetPeriodEnabled(bool Value)
{
    locked([Value](TfmDocumentData& d) { d.SetPeriodEnabled(Value); });
    // The period controls are enabled or disabled by this flag, and locked() refreshes only their
    // values.
    UpdateControls();
}

void TfmDocument::SetPeriodType(int Kind)
{
    locked([Kind](TfmDocumentData& d) { d.SetPeriodType(Kind); });
}

void TfmDocument::SetPeriodFrom(const QDate& Date)
{
    locked([Date](TfmDocumentData& d) { d.SetPeriodFrom(Date); });
}

void TfmDocument::SetPeriodTo(const QDate& Date)
{
    locked([Date](TfmDocumentData& d) { d.SetPeriodTo(Date); });
}

void TfmDocument::SetPeriodFromEmpty(bool Value)
{
    locked([Value](TfmDocumentData& d) { d.SetPeriodFromEmpty(Value); });
}

void TfmDocument::SetPeriodToEmpty(bool Value)
{
    locked([Value](TfmDocumentData& d) { d.SetPeriodToEmpty(Value); });
}

// Checks a lower bound entered by the user, while SetPeriodFrom takes its date unchecked. An empty
// date clears the bound, and with no upper bound there is nothing to compare.
void TfmDocument::PeriodFromEntered(const QDate& Date)
{
    QDate from = Date;
    if (from.isValid() && !GetPeriodToEmpty() && from > GetPeriodTo()) {
        ShowMessageDlg(TranslateText(QStringLiteral("msgNeedValidDateRange")), mtWarning, MsgButtons::OK, 0);
        // The bound is pulled back to the limit: with an upper bound of day 10, entering day 15
        // gives a warning and a period that starts and ends on day 10.
        from = GetPeriodTo();
    }
    SetPeriodFrom(from);
    // Runs once more after the update has ended, so the edit shows the bound the data finally
    // holds and not the rejected entry.
    UpdateFilterControls();
}

void TfmDocument::PeriodToEntered(const QDate& Date)
{
    QDate to = Date;
    // The mirror case: with a lower bound of day 10, entering day 5 raises the upper bound to day
    // 10. Equal bounds are accepted.
    if (to.isValid() && !GetPeriodFromEmpty() && to < GetPeriodFrom()) {
        ShowMessageDlg(TranslateText(QStringLiteral("msgNeedValidDateRange")), mtWarning, MsgButtons::OK, 0);
        to = GetPeriodFrom();
    }
    SetPeriodTo(to);
    UpdateFilterControls();
}

void TfmDocument::FillDocumentTypes()
{
    // The choice is taken before the items are rebuilt and set again afterwards. Without a data
    // frame it is -1, the value of the item for all documents.
    const int current = Data() ? GetDocumentType() : -1;
    fillDocumentTypeItems();
    if (Data())
        SetDocumentType(current);
}

void TfmDocument::fillDocumentTypeItems()
{
    // This data set is shared with the dictionary window and others, so it may be in the middle of
    // an edit, which closing it here would disturb.
    ClientDataSet* types = dmDocuments ? &dmDocuments->cdDocumentType() : nullptr;
    // the dictionary window editing the list meanwhile keeps the items
    if (types && types->isActive() && types->state() != DataSet::State::Browse)
        return;
    // The loop below moves the shared cursor through the whole list; controls attached to the same
    // data set must not follow it row by row.
    if (types)
        types->disableControls();
    // Pairs with disableControls on every way out, including a failed opening of the query.
    const auto enable = qScopeGuard([types] {
        if (types)
            types->enableControls();
    });
    if (types) { // read before the items go: a failed reading keeps them
        types->close();
        types->open();
    }
    // Clearing and filling the combo box changes its current item, which must not count as a
    // choice by the user.
    ++m_controlsUpdating;
    const auto done = qScopeGuard([this] { --m_controlsUpdating; });
    m_edDocumentType->clear();
    // Always present, even without the data module, so the filter can be switched off. Its value
    // -1 stands for no particular type.
    m_edDocumentType->addItem(TranslateText(QStringLiteral("All documents")), -1);
    if (types)
        for (types->first(); !types->eof(); types->next())
            m_edDocumentType->addItem(types->fieldByName(QStringLiteral("Name")).asString(),
                                      int(types->fieldByName(QStringLiteral("id")).asInteger()));
    // Clearing the items lost the selection, so it is restored from the data, which still holds
    // the chosen type.
    if (Data())
        SetPickEditValue(m_edDocumentType, GetDocumentType());
}

// Copies the filter values from the data into the controls, never the other way. It may be called
// at any time, as it does nothing without a data frame.
void TfmDocument::UpdateFilterControls()
{
    if (!Data())
        return;
    TfmDocumentData& data = GetDocumentData();
    ++m_controlsUpdating;
    data.BeginUpdate();
    // The counter goes down even if a control update throws; left raised, it would make the panel
    // ignore the user from then on.
    const auto done = qScopeGuard([this, &data] {
        --m_controlsUpdating;
        data.EndUpdate();
    });
    // Comes before the caption, which is composed from the text this call selects.
    SetPickEditValue(m_edDocumentType, data.DocumentType());
    QString caption = u' ' + TranslateText(QStringLiteral("Documents"));
    // With the type Contract selected the caption reads Documents: Contract; with no text selected
    // it stays plain Documents.
    if (!m_edDocumentType->currentText().isEmpty())
        caption += QStringLiteral(": ") + m_edDocumentType->currentText();
    m_pnlDocuments->setCaption(caption);
    // The box is set only on a difference, so an unchanged value causes no signal.
    if (m_chkPeriodEnabled->isChecked() != data.PeriodEnabled())
        m_chkPeriodEnabled->setChecked(data.PeriodEnabled());
    showDate(m_edPeriodFrom, data.PeriodFrom());
    showDate(m_edPeriodTo, data.PeriodTo());
    SetPickEditValue(m_edPeriodType, data.PeriodType());
}

// --- lifecycle --------------------------------------------------------------------

void TfmDocument::Initialize()
{
    // The template goes first; the steps below use what it set up and still check for the data
    // frame.
    TfmSectionTemplate::Initialize();
    SetCaption(TranslateText(QStringLiteral("Documents")));
    SetCaptionBitmap(drawnIcon(DrawnIcon::Document).pixmap(32, 32)); // the Documents button's picture
    TListItems periods;
    FillPeriodList(periods);
    m_edPeriodType->clear();
    // Each item carries its period number as data, which is what the handler reads back through
    // GetPickEditValue and passes to SetPeriodType.
    for (const TListItem& item : periods)
        m_edPeriodType->addItem(item.Text, item.Object);
    FillDocumentTypes();
}

void TfmDocument::Activate()
{
    TfmSectionTemplate::Activate();
    // Raised after the template's activation, so control signals during that step are still
    // ignored. The calls that follow bring the controls in line with the data.
    m_activated = true;
    UpdateFilterControls();
    UpdateControls();
    RecordChanged();
}

void TfmDocument::UpdateControls()
{
    TfmSectionTemplate::UpdateControls();
    // The template may ask for an update before the data frame exists, and the period flag is read
    // from that frame.
    if (!Data())
        return;
    const bool period = GetPeriodEnabled();
    // The check box itself is not in this list, so a disabled period can be switched on again. The
    // casts give the list's elements one common pointer type.
    for (QWidget* w : {static_cast<QWidget*>(m_edPeriodType), static_cast<QWidget*>(m_lblPeriodFrom),
                       static_cast<QWidget*>(m_edPeriodFrom), static_cast<QWidget*>(m_lblPeriodTo),
                       static_cast<QWidget*>(m_edPeriodTo)})
        w->setEnabled(period);
}

void TfmDocument::HandleEvent(int Code, const QVariant& Value, QObject* Sender)
{
    // Only a data refresh on an activated frame gets the special treatment below; other events go
    // straight to the template.
    if (!m_activated || Code != seDataRefresh || !Data()) {
        TfmSectionTemplate::HandleEvent(Code, Value, Sender);
        return;
    }
    TfmDocumentData& data = GetDocumentData();
    // One update spans both the refreshed filter controls and the template's handling, and the
    // guard closes it even if the handling throws.
    data.BeginUpdate();
    const auto done = qScopeGuard([&data] { data.EndUpdate(); });
    UpdateFilterControls();
    TfmSectionTemplate::HandleEvent(Code, Value, Sender);
}

void TfmDocument::SaveLayout() const
{
    TfmSectionTemplate::SaveLayout();
    // If the signatures page was never made there is no grid to read, and the layout stored
    // earlier stays as it is.
    if (TfmSignatures* signatures = SignaturesPage())
        StoreGridLayout(*signatures->grdData(), KeyPrefix() + QStringLiteral("SignaturesGrid"));
    if (!Storage || !Data())
        return;
    const QString section = KeyPrefix() + QStringLiteral("Documents");
    Storage->saveWebPanel(section, *m_pnlDocuments);
    // written as the section closes: a refused write is told by the caller
    Storage->inSection(section, [this] {
        // An empty bound is written as kNoDate, because the storage takes a date and time;
        // LoadLayout turns it back into an empty bound.
        const auto stored = [](const QDate& day) { return QDateTime(day.isValid() ? day : kNoDate, QTime(0, 0)); };
        Storage->writeBool(QStringLiteral("PeriodEnabled"), GetPeriodEnabled());
        Storage->writeDateTime(QStringLiteral("PeriodFrom"), stored(GetPeriodFrom()));
        Storage->writeDateTime(QStringLiteral("PeriodTo"), stored(GetPeriodTo()));
    });
}

void TfmDocument::LoadLayout()
{
    TfmSectionTemplate::LoadLayout();
    if (!Storage || !Data())
        return;
    const QString section = KeyPrefix() + QStringLiteral("Documents");
    Storage->loadWebPanel(section, *m_pnlDocuments);
    // The current values serve as defaults, so an entry missing from the storage leaves that part
    // of the filter unchanged.
    bool enabled = GetPeriodEnabled();
    QDate from = GetPeriodFrom();
    QDate to = GetPeriodTo();
    Storage->inSection(section, [&] {
        const auto stored = [](const QDate& day) { return QDateTime(day.isValid() ? day : kNoDate, QTime(0, 0)); };
        // Reverses the conversion in SaveLayout: kNoDate, anything earlier and an invalid value
        // all become an empty bound, while later dates come back without their time.
        const auto read = [](const QDateTime& value) {
            return value.isValid() && value.date() > kNoDate ? value.date() : QDate();
        };
        enabled = Storage->readBool(QStringLiteral("PeriodEnabled"), enabled);
        from = read(Storage->readDateTime(QStringLiteral("PeriodFrom"), stored(from)));
        to = read(Storage->readDateTime(QStringLiteral("PeriodTo"), stored(to)));
    });
    TfmDocumentData& data = GetDocumentData();
    // Written straight to the data and not through locked(), so the controls catch up with the
    // next UpdateFilterControls, such as the one in Activate.
    data.SetPeriodEnabled(enabled);
    data.SetPeriodFrom(from);
    data.SetPeriodTo(to);
}

// Extends the template's script with empty handlers for linked documents and products. The
// procedure names and parameters are what a script author fills in, so a change to them must be
// matched wherever these procedures are called.
QString TfmDocument::GetDefaultScript() const
{
    return TfmSectionTemplate::GetDefaultScript()
           + stub("Procedure called when the linked document added or deleted.",
                  "procedure OnLinkDocument(ADocument_id: Integer; ALinkDocument_id: Integer; AIsLinking: Boolean);")
           + QStringLiteral("\r\n\r\n")
           + stub("Procedure called when the linked product added or deleted.",
                  "procedure OnLinkProduct(ADocument_id: Integer; ALinkProduct_id: Integer);")
           + QStringLiteral("\r\n");
}

} // namespace vcrm

#include "moc_TfmDocument.cpp"
