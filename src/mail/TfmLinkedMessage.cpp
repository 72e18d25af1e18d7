/*
 * Builds the list page of messages linked to a record and registers it for three sections that
 * differ in their link table. The registered factory makes the page and sets its table; the
 * description given to the base template holds the callbacks for the statement, the row colours
 * and the menu commands. The table's name becomes part of the SQL text, so the setter and the
 * statement builder both pass it through one fixed list of names, while the record id goes in as a
 * parameter.
 */
#include "mail/TfmLinkedMessage.h"

#include "core/SectionOpeners.h"
#include "core/ServiceRoutines.h"
#include "core/services/IMainWindow.h"
#include "core/sql/TSQLRightsCondition.h"
#include "forms/EditFormRoutines.h"
#include "forms/GridRoutines.h"
#include "framework/templates/DetailPageRegistry.h"
#include "mail/MailImages.h"
#include "mail/MailRoutines.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/util/Error.h"

#include <QAction>

namespace vcrm {

namespace {

const char* const kShowMessage = "miShowMessage";
const char* const kGoToMessage = "miGoToMessage";

TRecordListPage::Column column(const char* Field, const char* Caption, int Width = 140, bool Visible = true)
{
    TRecordListPage::Column c;
    c.Field = QString::fromLatin1(Field);
    c.Caption = QString::fromLatin1(Caption);
    c.Width = Width;
    c.Visible = Visible;
    c.Customizable = Visible;
    return c;
}

TRecordListPage::Column picture(const char* Field, const char* Caption, std::vector<ValueListItem> Pictures)
{
    TRecordListPage::Column c = column(Field, Caption, 44);
    c.Pictures = std::move(Pictures);
    return c;
}

// Evaluated for the base constructor's argument, when Page is not yet built and m_linkTable does
// not exist. So Page may be captured by reference here but not read; the callbacks read it later,
// when they are run.
TRecordListPage::Description description(TfmLinkedMessage& Page)
{
    TRecordListPage::Description d;
    d.ListName = QStringLiteral("cdLinkedMessage");
    d.GridName = QStringLiteral("grdLinkedMessage");
    d.MenuName = QStringLiteral("pmGrid");
    d.KeyField = QStringLiteral("id");
    d.LayoutKey = QStringLiteral("fmEmail\\grdLinkedMessage");
    d.DateFields = {QStringLiteral("messagedate"), QStringLiteral("createdate")};
    // a forwarded message (5, 6) shows no status picture here
    d.Columns = {column("id", "id", 60, false),
                 picture("mark", "Status", MailMarkPictures(4)),
                 picture("files", "Attach", MailFilesPictures()),
                 picture("priority", "Priority", MailPriorityPictures()),
                 column("messagedate", "MessageDate"),
                 column("createdate", "CreateDate"),
                 column("sendername", "Sendername"),
                 column("senderaddress", "SenderAddress"),
                 column("messagesubject", "Messagesubject", 260)};
    // The table and the current user are read at each call, not captured, so the table set after
    // construction takes effect.
    d.Statement = [&Page](qint64 id) { return TfmLinkedMessage::Statement(Page.LinkTable(), id, CurrentUserID); };
    d.Paint = [](const CustomGrid& grid, GridCellStyle& cell) { GetGridRowColor(grid, cell, cell.background); };
    // a message deleted since the list was read opens no composer: the user
    // is told, and the list is read again
    d.GoTos = {TRecordListPage::GoTo::ById(kShowMessage, "Show message...", "id",
                                           [&Page](qint64 id) {
                                               if (ListedRecordStillStored(QStringLiteral("cm_MailMessage"), id, [&Page] {
                                                       Page.ShowRecord(false, Page.RecordId());
                                                   }))
                                                   ShowMessageEditor(id, 0, true, false, 0);
                                           }),
               TRecordListPage::GoTo::ById(kGoToMessage, "Go to message...", "id", [](qint64 id) {
                   const TSectionButtonInfo* email = FindSectionButtonByCode(SectionCode::Email);
                   TSectionRequest request;
                   request.id = int(id);
                   // Without a main window or an E-mail section button the command does nothing.
                   if (IMainWindow* window = MainWindow(); window && email)
                       window->OpenSection(QString::fromLatin1(email->name), request);
               })};
    return d;
}

// LinkTable is captured as a pointer, not copied, and the factory runs after this call, so pass a
// string literal or other text that lives as long as the registration.
void registerPage(int SectionId, int Order, const char* LinkTable)
{
    TDetailPageFactory page;
    page.SectionId = SectionId;
    page.Key = QStringLiteral("tsEmail");
    page.Caption = QStringLiteral("dEmail");
    page.Order = Order;
    page.Create = [LinkTable](TWebTabSheet& Sheet) -> IDetailPage* {
        auto* frame = new TfmLinkedMessage(Sheet);
        // The table has to be set before the page is told a record: an empty name matches none of
        // the known tables, and Statement would throw.
        frame->SetLinkTable(QString::fromLatin1(LinkTable));
        return frame; // the sheet owns the widget, and with it the page
    };
    RegisterDetailPage(page);
}

} // namespace

TfmLinkedMessage::TfmLinkedMessage(TWebTabSheet& Sheet)
    : TRecordListPage(Sheet, description(*this))
{
    setObjectName(QStringLiteral("fmLinkedMessage"));
}

// The whole name is compared and the list's own spelling is returned, not the caller's:
// "CM_SALEINMESSAGE" gives "cm_SaleInMessage", while the same name with anything added gives an
// empty string.
QString TfmLinkedMessage::KnownLinkTable(const QString& TableName)
{
    for (const char* known : {"cm_ContactInMessage", "cm_CompanyInMessage", "cm_SaleInMessage"})
        if (TableName.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(known);
    return QString();
}

void TfmLinkedMessage::SetLinkTable(const QString& TableName)
{
    const QString known = KnownLinkTable(TableName);
    if (known.isEmpty())
        throw Error(QStringLiteral("Messages cannot be linked to a record through %1").arg(TableName));
    m_linkTable = known;
}

QAction* TfmLinkedMessage::miShowMessage() const
{
    return Item(QString::fromLatin1(kShowMessage));
}

QAction* TfmLinkedMessage::miGoToMessage() const
{
    return Item(QString::fromLatin1(kGoToMessage));
}

TSQLBoundText TfmLinkedMessage::Statement(const QString& LinkTable, qint64 SubjectId, qint64 UserId)
{
    // Checked here too, since this static method can be called without going through SetLinkTable.
    const QString table = KnownLinkTable(LinkTable);
    if (table.isEmpty())
        throw Error(QStringLiteral("Messages cannot be linked to a record through %1").arg(LinkTable));
    // the read right alone, for everybody: the list is not narrowed to the
    // user's own messages as the E-mail section is
    const TSQLBoundText rights = RightsCondition(QStringLiteral("cm_MailMessage.id"),
                                                 QStringLiteral("cm_admMessageRight"), UserId, false);
    TSQLBoundText s;
    // One arg() call fills all three %1 places. The rights text is joined on after that call, so a
    // percent sign in it is not taken for a place marker, and it must be a complete condition
    // because it follows AND. Messages with the same date are ordered by id, highest first, which
    // keeps their order fixed.
    s.Text = QStringLiteral("SELECT cm_MailMessage.id, cm_MailMessage.mark, cm_MailMessage.files, "
                            "cm_MailMessage.priority, cm_MailMessage.sendername, cm_MailMessage.senderaddress, "
                            "cm_MailMessage.messagesubject, cm_MailMessage.messagedate, cm_MailMessage.createdate\r\n"
                            "FROM %1 INNER JOIN cm_MailMessage ON %1.Message_id = cm_MailMessage.id\r\n"
                            "WHERE (%1.Subj_id = :Subj_id) AND ")
                 .arg(table)
             + rights.Text + QStringLiteral("\r\nORDER BY cm_MailMessage.messagedate DESC, cm_MailMessage.id DESC");
    s.Params = {{QStringLiteral("Subj_id"), SubjectId}};
    AppendSQLParams(s.Params, rights.Params);
    return s;
}

// Section and table must match: the page looks up the section's record id in Subj_id of its table,
// so a swapped pair would list the messages of an unrelated record that happens to have the same
// number.
void RegisterLinkedMessagePages()
{
    // each where its section's tabs have always had it
    registerPage(1, 180, "cm_CompanyInMessage");
    registerPage(2, 160, "cm_ContactInMessage");
    registerPage(3, 20, "cm_SaleInMessage");
}

} // namespace vcrm

#include "moc_TfmLinkedMessage.cpp"
