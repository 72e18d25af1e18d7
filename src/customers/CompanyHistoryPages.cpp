#include "customers/CompanyHistoryPages.h"

#include "controls/TWebTabSheet.h"
#include "core/services/IMainWindow.h"
#include "forms/TfmSubjectRights.h"
#include "framework/addinfo/TfmAddInfo.h"
#include "framework/addinfo/TfmFile.h"
#include "framework/addinfo/TfrmRich.h"
#include "framework/templates/IDetailPage.h"
#include "platform/grid/DataGrid.h"

#include <QPointer>
#include <QVBoxLayout>

namespace vcrm {

namespace {

// The creator of a file or a user with rights: shown in the Contacts section
// (page 0), when the program has one.
void openContact(qint64 ContactId)
{
    if (IMainWindow* window = MainWindow(); window && ContactId > 0)
        window->OpenContacts(int(ContactId), 0);
}

// A page whose content is one frame, owned by the sheet through the layout.
template <class Frame>
class FramePage : public IDetailPage
{
public:
    explicit FramePage(Frame* F) : m_frame(F) {}
    QWidget* Widget() override { return m_frame; }

protected:
    QPointer<Frame> m_frame;
};

// A page whose frame shows the data of one subject (additional
// information, files): told the company by its id.
template<class Frame>
class SubjectPage : public FramePage<Frame>
{
public:
    using FramePage<Frame>::FramePage;
    void ShowRecord(bool Editable, qint64 Id) override
    {
        if (!this->m_frame)
            return;
        this->m_frame->Editable = Editable && Id > 0;
        this->m_frame->SetSubjectId(Id);
    }
};
using AddInfoPage = SubjectPage<TfmAddInfo>;
using FilesPage = SubjectPage<TfmFile>;

class RightsPage : public FramePage<TfmSubjectRights>
{
public:
    using FramePage::FramePage;
    void ShowRecord(bool Editable, qint64 Id) override
    {
        if (!m_frame)
            return;
        m_frame->Editable = Editable && Id > 0;
        m_frame->ShowRights(Id);
    }
};

// The shared description editor moves onto this page whenever it is shown;
// without a company the page keeps what it showed.
class DescriptionPage : public IDetailPage
{
public:
    DescriptionPage() : m_host(new QWidget)
    {
        m_host->setObjectName(QStringLiteral("pnlDescription"));
        auto* layout = new QVBoxLayout(m_host);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    QWidget* Widget() override { return m_host; }
    void ShowRecord(bool Editable, qint64 Id) override
    {
        if (m_host && Id > 0)
            ShowRichText(m_host, QString::fromLatin1(CompanyHistory::kDescriptionTable), Id, !Editable);
    }

private:
    QPointer<QWidget> m_host;
};

// The sheet owns the frame; the page object lives as long as the sheet.
template <class Page>
IDetailPage* keptBy(TWebTabSheet& Sheet, Page* P)
{
    QObject::connect(&Sheet, &QObject::destroyed, [P] { delete P; });
    return P;
}

} // namespace

std::vector<TDetailPageFactory> CompanyHistoryPages(DataGrid* Companies)
{
    using namespace CompanyHistory;
    std::vector<TDetailPageFactory> pages;
    TDetailPageFactory page;
    page.SectionId = kSectionId;

    page.Key = QStringLiteral("tsAddInfo");
    page.Caption = QStringLiteral("dProfile");
    page.Order = 130;
    page.Create = [](TWebTabSheet& Sheet) -> IDetailPage* {
        auto* frame = new TfmAddInfo(&Sheet);
        frame->SetInfoTable(QString::fromLatin1(kInfoTable), kSectionId);
        return keptBy(Sheet, new AddInfoPage(frame));
    };
    pages.push_back(page);

    page.Key = QStringLiteral("tsFile");
    page.Caption = QStringLiteral("dFiles");
    page.Order = 140;
    page.Create = [](TWebTabSheet& Sheet) -> IDetailPage* {
        auto* frame = new TfmFile(&Sheet);
        frame->SetLinkTable(QString::fromLatin1(kFileLinkTable));
        QObject::connect(frame, &TfmFile::goToContactRequested, frame, [](qint64 id) { openContact(id); });
        return keptBy(Sheet, new FilesPage(frame));
    };
    pages.push_back(page);

    page.Key = QStringLiteral("tsDescription");
    page.Caption = QStringLiteral("dDescription");
    page.Order = 150;
    page.Create = [](TWebTabSheet& Sheet) -> IDetailPage* { return keptBy(Sheet, new DescriptionPage); };
    pages.push_back(page);

    page.Key = QStringLiteral("tsRights");
    page.Caption = QStringLiteral("dAccess");
    page.Order = 160;
    QPointer<DataGrid> grid(Companies);
    page.Create = [grid](TWebTabSheet& Sheet) -> IDetailPage* {
        auto* frame = new TfmSubjectRights(&Sheet);
        frame->SetRightsTable(QString::fromLatin1(kRightsTable));
        frame->SubjectGrid = grid;
        QObject::connect(frame, &TfmSubjectRights::goToContactRequested, frame,
                         [](qint64 id) { openContact(id); });
        return keptBy(Sheet, new RightsPage(frame));
    };
    pages.push_back(page);
    return pages;
}

} // namespace vcrm
