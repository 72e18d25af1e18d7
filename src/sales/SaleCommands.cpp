// The Projects section's commands for scripts: notification, linked records,
// stages, sums and the bill.

#include "sales/TfmSales.h"

#include "controls/TWebPageControl.h"
#include "controls/TWebStyleButton.h"
#include "controls/TWebTabSheet.h"
#include "core/DatabaseHelpers.h"
#include "core/FunctionUnavailable.h"
#include "core/MessageDlg.h"
#include "core/ServiceRoutines.h"
#include "core/TdmConnection.h"
#include "core/TdmModify.h"
#include "core/registry/NewRecordRegistry.h"
#include "core/services/IEmailService.h"
#include "core/services/INotesService.h"
#include "core/services/IReportRunner.h"
#include "framework/templates/TDetailsPanel.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/DisplayFormat.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"
#include "sales/SaleSums.h"
#include "sales/TdmSales.h"
#include "sales/TfmSaleStages.h"

#include <QScopeGuard>

namespace vcrm {

namespace {

// Appends the addresses of Text to List, each once.
void appendAddresses(QStringList& List, const QString& Text)
{
    // Only the semicolon separates addresses. Case is ignored when comparing and the first
    // spelling stays: "A;; b;a" adds A and b.
    for (const QString& part : Text.split(u';', Qt::SkipEmptyParts)) {
        const QString address = part.trimmed();
        if (!address.isEmpty() && !List.contains(address, Qt::CaseInsensitive))
            List << address;
    }
}

// As the project list writes its sums, so that the two read alike.
QString moneyText(const Money& Value)
{
    // The value passes through double for formatting only, so the text is for display and not for
    // further calculation.
    return DisplayFormat::format(FieldType::Float, Value.toDouble(), QStringLiteral(",0.00"));
}

} // namespace

// Shared guard of the commands that change the project: the list must be open, hold a row and have
// no edit in progress, so that a command does not mix its values into a half-finished edit.
bool TfmSales::browsingWithRows() const
{
    const ClientDataSet& list = dmSales->cdSale();
    return list.isActive() && list.state() == DataSet::State::Browse && !list.isEmpty();
}

// Gives an empty text when there is no connection, no valid id or no matching employee, so callers
// can pass a field that may be unset: a null id converts to 0 and stops here.
QString TfmSales::EmployeeAddress(qint64 ContactId)
{
    if (!dmConnection || ContactId <= 0)
        return QString();
    SqlQuery q(&dmConnection->ADOConnection());
    // IsWorker = 1 keeps the notification internal: a contact of the project who is not an
    // employee yields no row and so no address.
    q.setSql(QStringLiteral("SELECT EmailAddress1, EmailAddress2 FROM cm_Contact WHERE id = :id AND IsWorker = 1"));
    q.paramByName(QStringLiteral("id")).setAsInteger(ContactId);
    q.open();
    if (q.eof())
        return QString();
    // With only the second address filled the result starts with a semicolon; appendAddresses
    // skips the empty part.
    QString address = q.field(0).asString();
    const QString second = q.field(1).asString();
    if (!second.isEmpty())
        address += u';' + second;
    return address;
}

void TfmSales::SendSaleNotification()
{
    const ClientDataSet& list = dmSales->cdSale();
    if (!list.isActive() || list.isEmpty())
        return;
    // Kept in a local because the link is written only after the composer has closed, when another
    // row may be current.
    const qint64 saleId = GetCurrentId();
    // the responsible, the creator and the project's employees, each address once
    QStringList recipients;
    appendAddresses(recipients, EmployeeAddress(GetFieldValue(QStringLiteral("Responsible_id")).toLongLong()));
    appendAddresses(recipients, EmployeeAddress(GetFieldValue(QStringLiteral("RecordCreator_id")).toLongLong()));
    // The contacts page is activated and RecordChanged run before cdContactInSale is walked. Keep
    // this order, as the loop below takes whatever rows the dataset holds by then.
    if (DetailsPanel())
        if (TWebTabSheet* contacts = DetailsPanel()->Page(QStringLiteral("tsPersonInSale")))
            pcDetail()->setActivePage(contacts);
    RecordChanged();
    ClientDataSet& contacts = dmSales->cdContactInSale();
    if (contacts.isActive())
        for (contacts.first(); !contacts.eof(); contacts.next())
            appendAddresses(recipients, EmployeeAddress(contacts.fieldByName(QStringLiteral("Contact_id")).asInteger()));
    // Passing this check also means dmConnection was set, since EmployeeAddress returns nothing
    // without it; the link query further down relies on that.
    if (recipients.isEmpty()) {
        ShowMessageDlg(TranslateText(QStringLiteral("msgCantSendMsgWithoutRecpt")), mtInformation, MsgButtons::OK, 0);
        return;
    }
    IEmailService* mail = EmailService();
    if (!mail) {
        ShowFunctionUnavailable(QStringLiteral("SendSaleNotification"));
        return;
    }
    EmailSendOptions options;
    options.Recipients = recipients.join(u';');
    options.Subject = GetFieldValue(QStringLiteral("Name")).toString();
    options.ShowEditor = true;
    options.Modal = true;
    const qint64 messageId = mail->SendEmail(options);
    // -1 means there is no message to link. Without a valid project id the mail is still composed,
    // but no link is stored.
    if (messageId == -1 || saleId <= 0)
        return;
    // the composer was open meanwhile: the message (deleted in another window)
    // or the project (deleted by another user) may be gone, and a link to
    // either would be refused; only both still stored are linked
    SqlQuery link(&dmConnection->ADOConnection());
    // The two id conditions leave at most one row from each table, so the SELECT gives one pair
    // when both exist and none when either is gone. In the second case nothing is inserted and no
    // error is raised.
    link.setSql(QStringLiteral("INSERT INTO cm_SaleInMessage (Subj_id, Message_id) SELECT s.id, m.id "
                               "FROM cm_Sale s, cm_MailMessage m WHERE s.id = :Subj_id AND m.id = :Message_id"));
    link.paramByName(QStringLiteral("Subj_id")).setAsInteger(saleId);
    link.paramByName(QStringLiteral("Message_id")).setAsInteger(messageId);
    link.execSql();
}

void TfmSales::CreateSaleDocument()
{
    // A script can call this at any time, so the state of the edit button decides whether the
    // command may run, as it would for the user.
    if (!btnEdit()->isEnabled())
        return;
    // The handler is looked up by name in the registry, so this section does not depend on the
    // code that creates documents; an empty handler is reported as an unavailable function.
    const TNewRecordHandler document = FindNewRecordHandler(QStringLiteral("Document"));
    if (!document) {
        ShowFunctionUnavailable(QStringLiteral("CreateSaleDocument"));
        return;
    }
    document({{QStringLiteral("Sale_id"), GetCurrentId()}});
}

void TfmSales::CreateSaleTask()
{
    if (!btnEdit()->isEnabled())
        return;
    const TNewRecordHandler task = FindNewRecordHandler(QStringLiteral("Task"));
    if (!task) {
        ShowFunctionUnavailable(QStringLiteral("CreateSaleTask"));
        return;
    }
    const qint64 company = GetFieldValue(QStringLiteral("Company_id")).toLongLong();
    // A project without a company passes a null value, not 0, so the task is not given a company
    // id that does not exist.
    const TNewRecord created = task({{QStringLiteral("Sale_id"), GetCurrentId()},
                                     {QStringLiteral("Company_id"), company > 0 ? QVariant(company) : QVariant()}});
    OfferGoToCreatedRecord(created);
    RecordChanged();
}

void TfmSales::CreateSaleNote()
{
    if (!btnDelete()->isEnabled())
        return;
    INotesService* notes = NotesService();
    if (!notes) {
        ShowFunctionUnavailable(QStringLiteral("CreateSaleNote"));
        return;
    }
    const ClientDataSet& list = dmSales->cdSale();
    // Only the project's name is handed over, not its id; without a current row the note starts
    // with an empty text.
    notes->NewNote(list.isActive() && !list.isEmpty() ? GetFieldValue(QStringLiteral("Name")).toString() : QString());
}

void TfmSales::FillSaleStages()
{
    if (!browsingWithRows() || !RecordEditable || !dmConnection)
        return;
    const QVariant startValue = GetFieldValue(QStringLiteral("StartDate"));
    // The date offered in the dialog: the project's start without its time of day, or today when
    // none is set.
    QDate start = startValue.isNull() ? QDate::currentDate() : startValue.toDateTime().date();
    qint64 group = 0;
    // The dialog changes group and start in place and returns false when it is abandoned. A group
    // still at 0 after it was confirmed means none was chosen, so the user is told and no stages
    // are written.
    if (TfmSaleStages::AskStageGroup(this, group, start)) {
        if (group <= 0)
            ShowMessageDlg(TranslateText(QStringLiteral("cmdSaleProjectGroupMustBeSet")), mtWarning, MsgButtons::OK, 0);
        else
            TdmSales::FillSaleStages(dmConnection->ADOConnection(), GetCurrentId(), group, start);
    }
    // Runs after a cancelled dialog as well, not only after stages were written.
    RecordChanged();
}

void TfmSales::SetAgreementNumber()
{
    if (!browsingWithRows() || !RecordEditable)
        return;
    lblSetInvoiceNumberClick();
}

void TfmSales::lblSetInvoiceNumberClick()
{
    // the numbering runs only where the database offers its own procedure for it
    ShowMessageDlg(TranslateText(QStringLiteral("msgCantUseThisFunctionInMSAccess")), mtInformation, MsgButtons::OK, 0);
}

// Takes the sums from the planned products; the sibling command below takes them from the invoice
// products.
void TfmSales::CalcSaleSumByProductPlan()
{
    calcSaleSum(true);
}

void TfmSales::CalcSaleSumByProductsInOrder()
{
    calcSaleSum(false);
}

// Replaces the project's money fields with sums read from its lines. All checks and questions come
// before the list goes into edit mode, so leaving early changes nothing; the fields are then
// posted together or the edit is cancelled.
void TfmSales::calcSaleSum(bool Planned)
{
    if (!browsingWithRows() || !RecordEditable || !dmConnection)
        return;
    // the list shows the project as it was read: one another user deleted
    // since has no sums to take, and its lines, gone with it, would be
    // said to be none
    const qint64 saleId = GetCurrentId();
    if (!RowsStillStored(dmConnection->ADOConnection(), QStringLiteral("cm_Sale"), {saleId},
                         TranslateText(QStringLiteral("msgListedRecordDeletedMeanwhile")), [saleId] {
                             // Lets the data module announce that the project is gone; the command
                             // ends here either way.
                             if (dmModify)
                                 dmModify->RecordGone(QStringLiteral("cm_Sale"), saleId);
                         }))
        return;
    // the project's figures are replaced only knowingly by sums that leave
    // some lines out
    if (Planned) {
        // Asked for the plan only. The names are joined into one quoted list, so lines A and B
        // read "A", "B", and any answer but Yes leaves the project as it was.
        const QStringList missing = PlannedLinesWithoutAmount(dmConnection->ADOConnection(), saleId);
        if (!missing.isEmpty()
            && ShowMessageDlg(TranslateText(QStringLiteral("msgSaleLinesWithoutAmount"),
                                            QStringLiteral("\"") + missing.join(QStringLiteral("\", \"")) + u'"'),
                              mtConfirmation, MsgButtons::YesNo, 0)
                   != ModalResult::mrYes)
            return;
    }
    const std::optional<SaleSums> sums =
        ReadSaleSums(dmConnection->ADOConnection(), saleId,
                     Planned ? SaleSumSource::PlannedProducts : SaleSumSource::InvoiceProducts);
    // No result means there is nothing to sum, and the stored figures stay untouched instead of
    // being overwritten with zeros.
    if (!sums) {
        ShowMessageDlg(TranslateText(Planned ? QStringLiteral("msgCantCalculateProjectSums")
                                             : QStringLiteral("msgCantCalculateProjectSumsByOrder")),
                       mtWarning, MsgButtons::OK, 0);
        return;
    }
    ClientDataSet& list = dmSales->cdSale();
    grdData()->setEnabled(false);
    // Runs on every way out, including the rethrow below, so the grid cannot stay disabled. It
    // lives until the function returns, which means the grid is still disabled while the summary
    // is shown.
    const auto enable = qScopeGuard([this] {
        grdData()->setEnabled(true);
        UpdateButtons();
    });
    list.edit();
    try {
        // The fields take a double, so Money is converted only here, at the moment of writing.
        const auto put = [&list](const char* Name, const Money& Value) {
            list.fieldByName(QString::fromLatin1(Name)).setAsFloat(Value.toDouble());
        };
        put("Amount", sums->Amount);
        put("AmountInCurrency", sums->AmountInCurrency);
        put("AmountWithTax", sums->AmountWithTax);
        put("TaxAmount", sums->TaxAmount);
        put("DiscountAmount", sums->DiscountAmount);
        put("CurrencyRate", sums->CurrencyRate);
        put("DiscountPercent", sums->DiscountPercent());
        list.fieldByName(QStringLiteral("Currency_id")).setAsInteger(sums->CurrencyId);
        // The currency's name is optional in the list, hence findField, which gives null where
        // fieldByName would fail. It is set beside Currency_id so that the row does not show the
        // old name with the new currency.
        if (Field* name = list.findField(QStringLiteral("CurrencyName")))
            name->setAsString(sums->CurrencyName);
        list.post();
    } catch (...) {
        // Cancel only while the edit is still open, then pass the error on: the row goes back to
        // its former values and the caller still learns of the failure.
        if (list.isEditing())
            list.cancel();
        throw;
    }
    // Reached only after a successful post. The figures come from the sums just read, not from the
    // fields, so they have not been through the list.
    const QString summary =
        TranslateText(QStringLiteral("Project")) + QStringLiteral(" \"") + list.fieldByName(QStringLiteral("Name")).asString()
        + QStringLiteral("\"\n") + TranslateText(QStringLiteral("AmountInCurrency")) + QStringLiteral(": ")
        + moneyText(sums->AmountInCurrency) + QStringLiteral(" (") + sums->CurrencyName + QStringLiteral(")\n")
        + TranslateText(QStringLiteral("Discount")) + QStringLiteral(": ") + moneyText(sums->DiscountAmount) + u'\n'
        + TranslateText(QStringLiteral("Amount")) + QStringLiteral(": ") + moneyText(sums->Amount) + u'\n'
        + TranslateText(QStringLiteral("Tax amount")) + QStringLiteral(": ") + moneyText(sums->TaxAmount) + u'\n'
        + TranslateText(QStringLiteral("Amount with tax")) + QStringLiteral(": ") + moneyText(sums->AmountWithTax);
    ShowMessageDlg(summary, mtInformation, MsgButtons::OK, 0);
}

void TfmSales::RPT_SALE_BILLClick()
{
    const ClientDataSet& list = dmSales->cdSale();
    if (!list.isActive() || list.isEmpty())
        return;
    // A null company converts to 0 and is refused below, because the bill needs a client.
    const qint64 company = GetFieldValue(QStringLiteral("Company_id")).toLongLong();
    if (company <= 0) {
        ShowMessageDlg(TranslateText(QStringLiteral("msgMustSetCompanyInProject")), mtWarning, MsgButtons::OK, 0);
        return;
    }
    IReportRunner* runner = ReportRunner();
    if (!runner) {
        ShowFunctionUnavailable(QStringLiteral("RPT_SALE_BILL"));
        return;
    }
    // Cleared first so that parameters left from an earlier report do not reach this one.
    runner->ClearParams();
    runner->SetParam(QStringLiteral("Sale_id"), GetCurrentId());
    runner->SetParam(QStringLiteral("ClientCompany_id"), company);
    runner->SetParam(QStringLiteral("UserCompany_id"), CurrentUserCompanyID);
    runner->Run(QStringLiteral("RPT_SALE_BILL"), false);
}

} // namespace vcrm
