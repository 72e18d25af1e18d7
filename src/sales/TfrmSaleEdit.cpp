/*
 * Builds the dialogs for a project and for a contact within a project. In the project dialog the
 * dataset row is the centre: a typed sum goes from its box into the row, Recalculate reads the row
 * and writes the derived sums back, and showMoney copies the row into the boxes. Picking a
 * currency, tax, state or company first puts the choice into the row and then runs the rule that
 * depends on it. Ready holds the calculation back while FormShow fills in defaults, and
 * DiscountByPercent remembers which discount box leads.
 */
#include "sales/TfrmSaleEdit.h"

#include "controls/TWebStyleButton.h"
#include "core/MessageDlg.h"
#include "core/ServiceRoutines.h"
#include "core/TdmConnection.h"
#include "core/TdmMain.h"
#include "framework/addinfo/TfmAddInfoInner.h"
#include "framework/dictionaries/DictionaryForms.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/LookupReread.h"
#include "platform/data/MoneyField.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/bindings/LookupComboBoxBinding.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"
#include "platform/widgets/RefillingComboBox.h"
#include "sales/SaleArithmetic.h"
#include "sales/TdmSales.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vcrm {

namespace {

constexpr int kSalesSection = 3;        // the additional information of projects
constexpr int kSaleTypeDictionary = 38; // project types

// Reads a sum as typed in the user's language; nullopt means the text is not a number. The strict
// reading comes first, and grouping is considered only when that fails.
std::optional<Money> parseBox(const QString& text)
{
    const QChar point = QLocale().decimalPoint().at(0);
    if (const auto money = Money::parse(text, point))
        return money;
    // a number typed with the language's grouping ("1 234,56", "1,234.56")
    // is the number without it
    bool grouped = false;
    // The double only tells whether the grouped text is a number and is then dropped; the sum
    // itself is parsed from the text, so it does not pick up floating point rounding.
    QLocale().toDouble(text.trimmed(), &grouped);
    if (!grouped)
        return std::nullopt;
    QString plain = text.trimmed();
    plain.remove(QLocale().groupSeparator());
    // Plain and no-break spaces go as well, since a language's group separator may be a different
    // space character from the one the user typed.
    plain.remove(u' ');
    plain.remove(QChar(0x00A0));
    return Money::parse(plain, point);
}

// Keeps null apart from zero: a null field shows as an empty box, a zero as a number.
std::optional<Money> optionalMoney(const Field& field)
{
    if (field.isNull())
        return std::nullopt;
    return FieldAsMoney(field);
}

} // namespace

// Builds both pages, then the bindings, then the handlers. The order matters in several places,
// because rows are moved between layouts and some handlers read what a binding has written to the
// row.
TfrmSaleEdit::TfrmSaleEdit(QWidget* parent)
    : TfrmEditTemplate(parent)
{
    setObjectName(QStringLiteral("frmSaleEdit"));
    setWindowTitle(TranslateText(QStringLiteral("Edit project")));
    dsMainEdit()->setDataSet(dmSales ? &dmSales->cdSale() : nullptr);

    // the pages are built with one set of rows each; DialogRows puts its rows
    // on pnlControls, so the pages take them from there
    m_pages = new QTabWidget(pnlControls());
    m_pages->setObjectName(QStringLiteral("pcMain"));
    auto* common = new QWidget(m_pages);
    auto* finance = new QWidget(m_pages);
    {
        DialogRows rows(this);
        // One variable serves all the lookups in this block. Each Lookup call replaces it, so a
        // button must be connected before the next call.
        TWebStyleButton* button = nullptr;
        edtName = rows.Line("edtName", "eProjectName:", QStringLiteral("Name"), 100);
        rows.Line("edtAgreement", "eAgreement num:", QStringLiteral("AgreementNumber"), 50);
        edtResponsibility = rows.Lookup("edtResponsibility", "eResponsible:", QStringLiteral("Responsible_id"),
                                        dmMain ? &dmMain->cdWorkerLookup() : nullptr, &button, "btnResponsibility");
        // The worker list is read again after a pick, so that an employee added in the dictionary
        // can appear in the box.
        connect(button, &QAbstractButton::clicked, this, [this] {
            pick(14, "Responsible_id", "ResponsibleName", [] {
                if (dmMain)
                    dmMain->RefreshLookups();
            });
        });
        edtCompany = rows.Lookup("edtCompany", "eCompany:", QStringLiteral("Company_id"),
                                 dmMain ? &dmMain->cdCompanyLookup() : nullptr, &button, "btnCompany");
        connect(button, &QAbstractButton::clicked, this,
                [this] { pick(1, "Company_id", "CompanyName", [this] { ShowCompanySales(); }); });
        edtSaleState = rows.Lookup("edtSaleState", "eSaleState:", QStringLiteral("SaleState_id"),
                                   dmSales ? &dmSales->cdSaleState() : nullptr, &button, "btnSaleState");
        connect(button, &QAbstractButton::clicked, this,
                [this] { pick(13, "SaleState_id", "SaleStateName", [this] { ApplyStateRules(); }); });
        edtStartDate = rows.Date("edtStartDate", "eStartDate:", QStringLiteral("StartDate"));
        edtCloseByDate = rows.Date("edtCloseByDate", "eCloseByDate:", QStringLiteral("CloseByDate"));
        edtProbability = rows.Integer("edtProbability", "eProbability:", QStringLiteral("Probability"), 0, 100);
        edtProbability->setSingleStep(10);
        edtProbability->setSuffix(QStringLiteral(" %"));
        edtActualCloseDate = rows.Line("edtActualCloseDate", "eActualCloseDate:", QStringLiteral("ActualCloseDate"));
        edtActualCloseDate->setReadOnly(true);
        // the rows move to the first page; the pages take their place
        QFormLayout* from = rows.Form();
        auto* to = new QFormLayout(common);
        // Takes the first row until none is left, which keeps the order. takeRow deletes neither
        // widgets nor layout items: the widgets live on in the new layout, while the items belong
        // to this loop and are deleted once their widgets have been read.
        while (from->rowCount() > 0) {
            const QFormLayout::TakeRowResult taken = from->takeRow(0);
            QWidget* label = taken.labelItem ? taken.labelItem->widget() : nullptr;
            QWidget* editor = taken.fieldItem ? taken.fieldItem->widget() : nullptr;
            delete taken.labelItem;
            delete taken.fieldItem;
            if (label)
                to->addRow(label, editor);
            else if (editor)
                to->addRow(editor);
        }
        // Must come after the loop, which would otherwise take the page control itself and put it
        // on its own first page.
        from->addRow(m_pages);
        // the project type and its additional fields below the page's rows,
        // lined up with them
        m_addInfo = new TfmAddInfoInner(common);
        m_addInfo->setObjectName(QStringLiteral("TypeFrame"));
        m_addInfo->SectionCode = kSalesSection;
        m_addInfo->InfoTable = QStringLiteral("cm_SaleInfo");
        m_addInfo->SubjTypeLinkTable = QStringLiteral("cm_AddInfoSaleType");
        // The frame works on the same row as the dialog; the project type is kept in SaleType_id
        // and SaleTypeName.
        m_addInfo->RecordSource = dsMainEdit();
        m_addInfo->SubjTypeField = QStringLiteral("SaleType_id");
        m_addInfo->SubjTypeNameField = QStringLiteral("SaleTypeName");
        m_addInfo->SubjTypeDictionary = kSaleTypeDictionary;
        m_addInfo->setMinimumHeight(110);
        to->addRow(m_addInfo);
        // Here button still points at the last lookup's button, the one for the state; its width
        // lets the frame's own button line up with those above.
        m_addInfo->AlignWithColumn(TfmAddInfoInner::FormLabelColumn(*to), to->horizontalSpacing(),
                                   button->maximumWidth(), to->labelAlignment());
        setTypeFrame(m_addInfo);
    }
    // The layout must exist before the first moneyBox call, because moneyBox adds its row to the
    // page's layout. The order of the calls from here on is the order of the rows on the page.
    auto* financeRows = new QFormLayout(finance);
    edtAmountInCurrency = moneyBox(finance, "edtAmountInCurrency", "eCurrencySum:", "AmountInCurrency", false);
    {
        auto* row = new QWidget(finance);
        edtCurrency = new RefillingComboBox(row);
        edtCurrency->setObjectName(QStringLiteral("edtCurrency"));
        auto* button = new TWebStyleButton(row);
        button->setObjectName(QStringLiteral("btnCurrency"));
        button->setCaption(QStringLiteral("..."));
        button->setFixedWidth(24);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(edtCurrency, 1);
        layout->addWidget(button);
        financeRows->addRow(TranslateText(QStringLiteral("eCurrency:")), row);
        // The rate is fetched first because Recalculate reads CurrencyRate from the row; the other
        // way round the sums would be made with the previous currency's rate.
        connect(button, &QAbstractButton::clicked, this, [this] {
            pick(35, "Currency_id", "CurrencyName", [this] {
                UpdateCurrencyRate();
                Recalculate();
            });
        });
    }
    edtRate = moneyBox(finance, "edtRate", "eRate:", "CurrencyRate", false);
    edtDiscountPercent = moneyBox(finance, "edtDiscountPercent", "eDiscountPerc:", "DiscountPercent", false);
    edtDiscountAmount = moneyBox(finance, "edtDiscountAmount", "eDiscountSum:", "DiscountAmount", false);
    // Read-only, like the tax sum and the total: these come out of Recalculate and are not typed.
    edtAmount = moneyBox(finance, "edtAmount", "eSum:", "Amount", true);
    {
        auto* row = new QWidget(finance);
        edtTax = new RefillingComboBox(row);
        edtTax->setObjectName(QStringLiteral("edtTax"));
        auto* button = new TWebStyleButton(row);
        button->setObjectName(QStringLiteral("btnTax"));
        button->setCaption(QStringLiteral("..."));
        button->setFixedWidth(24);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(edtTax, 1);
        layout->addWidget(button);
        financeRows->addRow(TranslateText(QStringLiteral("eTax:")), row);
        connect(button, &QAbstractButton::clicked, this,
                [this] { pick(37, "Tax_id", "TaxName", [this] { Recalculate(); }); });
    }
    edtTaxAmount = moneyBox(finance, "edtTaxAmount", "eTaxSum:", "TaxAmount", true);
    edtAmountWithTax = moneyBox(finance, "edtAmountWithTax", "eSumWithTax:", "AmountWithTax", true);

    m_pages->addTab(common, TranslateText(QStringLiteral("eCommon")));
    m_pages->addTab(finance, TranslateText(QStringLiteral("eFinance")));

    m_messageBar = new QLabel(Panel1());
    m_messageBar->setObjectName(QStringLiteral("MessageBar"));
    m_messageBar->setStyleSheet(QStringLiteral("background: #FFFFDD; border: 1px solid grey;"));
    m_messageBar->hide();
    // Position 0 with stretch 1 puts the message before the buttons and gives it the spare width.
    if (auto* buttons = qobject_cast<QBoxLayout*>(Panel1()->layout()))
        buttons->insertWidget(0, m_messageBar, 1);

    // lookups written by their bindings first, then the rules
    if (dmSales) {
        new LookupComboBoxBinding(edtCurrency, dsMainEdit(), QStringLiteral("Currency_id"), &dmSales->cdCurrency(),
                                  QStringLiteral("id"), QStringLiteral("Name"));
        new LookupComboBoxBinding(edtTax, dsMainEdit(), QStringLiteral("Tax_id"), &dmSales->cdTax(),
                                  QStringLiteral("id"), QStringLiteral("Name"));
    }
    // The bindings store ids only. The name fields beside them are filled from the box's text, and
    // only while the row is being edited.
    const auto copyName = [this](QComboBox* box, const char* field) {
        if (rowEditing())
            MainDataSet()->fieldByName(QString::fromLatin1(field)).setAsString(box->currentText());
    };
    // activated is sent for a choice made by the user, not when code changes the box, so loading a
    // row does not bring up the message about the company's projects.
    connect(edtCompany, &QComboBox::activated, this, [this, copyName] {
        copyName(edtCompany, "CompanyName");
        ShowCompanySales();
    });
    connect(edtResponsibility, &QComboBox::activated, this,
            [this, copyName] { copyName(edtResponsibility, "ResponsibleName"); });
    // No copyName here, since ApplyStateRules writes SaleStateName itself.
    connect(edtSaleState, &QComboBox::activated, this, [this] { ApplyStateRules(); });
    connect(edtCurrency, &QComboBox::activated, this, [this, copyName] {
        copyName(edtCurrency, "CurrencyName");
        UpdateCurrencyRate();
        Recalculate();
    });
    connect(edtTax, &QComboBox::activated, this, [this, copyName] {
        copyName(edtTax, "TaxName");
        Recalculate();
    });
    SetFocusControl(edtName);
    resize(560, 430);
}

// Creates one sum box and registers it with its field. The page must already have a QFormLayout,
// as the cast below is not checked.
QLineEdit* TfrmSaleEdit::moneyBox(QWidget* page, const char* name, const char* label, const char* field,
                                  bool readOnly)
{
    auto* box = new QLineEdit(page);
    box->setObjectName(QString::fromLatin1(name));
    box->setReadOnly(readOnly);
    box->setAlignment(Qt::AlignRight);
    static_cast<QFormLayout*>(page->layout())->addRow(TranslateText(QString::fromLatin1(label)), box);
    // This map is the only link between box and field; moneyEdited, validateNumber and showMoney
    // all go through it.
    m_moneyFields.insert(box, QString::fromLatin1(field));
    if (!readOnly) {
        // textEdited is not sent for setText, so showMoney can fill the boxes without starting
        // another calculation.
        connect(box, &QLineEdit::textEdited, this, [this, box](const QString& text) { moneyEdited(box, text); });
        connect(box, &QLineEdit::editingFinished, this, [this, box] {
            // Validation comes first: it replaces unreadable text by 0 in the row, and the
            // calculation then works with that 0.
            validateNumber(box);
            Recalculate();
        });
    }
    return box;
}

// Asked before writing to the row; without a dataset it answers false.
bool TfrmSaleEdit::rowEditing() const
{
    DataSet* row = MainDataSet();
    return row && row->isEditing();
}

// Takes each keystroke into the row. Text that cannot be read yet, such as a lone minus sign,
// leaves the field at its last value until the box is left.
void TfrmSaleEdit::moneyEdited(QLineEdit* box, const QString& text)
{
    // The discount box typed in last leads, and Recalculate derives the other one from it.
    if (box == edtDiscountPercent)
        DiscountByPercent = true;
    else if (box == edtDiscountAmount)
        DiscountByPercent = false;
    if (!rowEditing())
        return;
    Field& field = MainDataSet()->fieldByName(m_moneyFields.value(box));
    // An emptied box makes the field null, not zero.
    if (text.trimmed().isEmpty())
        field.clear();
    else if (const auto value = parseBox(text))
        SetFieldMoney(field, *value);
    else
        return; // checked when the box is left
    // A rate is calculated with only when its box is left, so its half-typed values do not run
    // through the sums.
    if (box != edtRate)
        Recalculate();
}

// Called when a box is left. Empty text is allowed; anything else unreadable is reported and
// replaced by 0.
void TfrmSaleEdit::validateNumber(QLineEdit* box)
{
    const QString text = box->text().trimmed();
    if (text.isEmpty() || parseBox(text))
        return;
    ShowMessageDlg(TranslateText(QStringLiteral("msgInvalidNumber"), text), mtWarning, MsgButtons::OK, 0);
    // setText does not reach moneyEdited, so the row has to be given the zero separately below.
    box->setText(QStringLiteral("0"));
    if (rowEditing())
        SetFieldMoney(MainDataSet()->fieldByName(m_moneyFields.value(box)), Money());
}

// Copies the row's sums into all the registered boxes, read-only ones included.
void TfrmSaleEdit::showMoney()
{
    DataSet* row = MainDataSet();
    for (auto it = m_moneyFields.cbegin(); it != m_moneyFields.cend(); ++it) {
        QLineEdit* box = it.key();
        // A dataset without rows clears the boxes, unless it is being edited: a first row still
        // being inserted has values to show.
        if (!row || !row->isActive() || (row->isEmpty() && !row->isEditing())) {
            box->clear();
            continue;
        }
        const Field& field = row->fieldByName(it.value());
        // Compared by value and not by text. If the user has typed "12.5" and the sum would be
        // written "12.50", the focused box is left alone and the cursor does not jump. An empty
        // box and a null field also count as equal.
        const std::optional<Money> value = optionalMoney(field);
        // the box being typed in keeps its text while it says the same
        if (box->hasFocus() && parseBox(box->text()) == value)
            continue;
        // Money writes a point, while parseBox expects the language's decimal sign, so it is
        // exchanged to let the text be read back.
        box->setText(value ? value->toString().replace(QLatin1Char('.'), QLocale().decimalPoint()) : QString());
    }
}

// Shows the translated text of a message key in the bar beside the buttons; an empty key hides the
// bar.
void TfrmSaleEdit::showMessage(const QString& key)
{
    if (key.isEmpty()) {
        m_messageBar->hide();
        return;
    }
    m_messageBar->setText(QStringLiteral("  ") + TranslateText(key));
    m_messageBar->show();
}

// Works from the row, not from the boxes, so a typed value must be in its field before this is
// called. Does nothing until FormShow has finished or when the row is not being edited.
void TfrmSaleEdit::Recalculate()
{
    if (!Ready || !rowEditing())
        return;
    DataSet& row = *MainDataSet();
    TSaleMoneyInput in;
    in.AmountInCurrency = optionalMoney(row.fieldByName(QStringLiteral("AmountInCurrency")));
    in.CurrencyRate = optionalMoney(row.fieldByName(QStringLiteral("CurrencyRate")));
    in.DiscountPercent = optionalMoney(row.fieldByName(QStringLiteral("DiscountPercent")));
    in.DiscountAmount = optionalMoney(row.fieldByName(QStringLiteral("DiscountAmount")));
    in.DiscountByPercent = DiscountByPercent;
    // HasTax is set only when the tax is found in the list; with no tax chosen, or one that cannot
    // be found, the calculation runs without tax.
    const Field& taxId = row.fieldByName(QStringLiteral("Tax_id"));
    if (!taxId.isNull() && dmSales) {
        ClientDataSet& taxes = dmSales->cdTax();
        // a tax another user added after the list was read is found too
        if (locateRereading(taxes, QStringLiteral("id"), taxId.value())) {
            in.HasTax = true;
            in.TaxPercent = FieldAsMoney(taxes.fieldByName(QStringLiteral("PercentAmount")));
            in.TaxFixed = FieldAsMoney(taxes.fieldByName(QStringLiteral("FixedAmount")));
        }
    }
    // A message key means that the input gave no usable result. The bar then shows the reason and
    // the row keeps its earlier derived sums; an empty key hides an earlier message.
    const TSaleMoneyResult r = CalculateSaleMoney(in);
    showMessage(r.MessageKey);
    if (!r.MessageKey.isEmpty())
        return;
    SetFieldMoney(row.fieldByName(QStringLiteral("Amount")), r.Amount);
    SetFieldMoney(row.fieldByName(QStringLiteral("TaxAmount")), r.TaxAmount);
    SetFieldMoney(row.fieldByName(QStringLiteral("AmountWithTax")), r.AmountWithTax);
    // Only the discount field that follows is written. While the user types a percentage the
    // amount is replaced and the percentage stays as typed, and the reverse holds for a typed
    // amount.
    if (DiscountByPercent)
        SetFieldMoney(row.fieldByName(QStringLiteral("DiscountAmount")), r.DiscountAmount);
    else
        SetFieldMoney(row.fieldByName(QStringLiteral("DiscountPercent")), r.DiscountPercent);
    showMoney();
}

// Puts today's rate of the row's currency into the row. It does not recalculate; the handlers of
// the currency box and its button do that afterwards.
void TfrmSaleEdit::UpdateCurrencyRate()
{
    DataSet* row = MainDataSet();
    if (!row || !dmSales)
        return;
    const Field& currency = row->fieldByName(QStringLiteral("Currency_id"));
    if (currency.isNull())
        return;
    const std::optional<Money> rate = dmSales->GetCurrencyRate(currency.asInteger(), QDate::currentDate());
    // With no rate for today the user is warned and the rate becomes 1, so the amount counts one
    // to one until another rate is entered.
    if (!rate) {
        ShowMessageDlg(TranslateText(QStringLiteral("msgThereIsNoRateForCurrency"),
                                     row->fieldByName(QStringLiteral("CurrencyName")).asString()),
                       mtWarning, MsgButtons::OK, 0);
    }
    if (row->isEditing())
        SetFieldMoney(row->fieldByName(QStringLiteral("CurrencyRate")), rate.value_or(Money::fromInt(1)));
    showMoney();
}

// Applies what follows from the chosen state: its name, its colour and the actual close date. Used
// for the box, the dictionary button and the start state of a new project.
void TfrmSaleEdit::ApplyStateRules()
{
    if (!rowEditing() || !dmSales)
        return;
    DataSet& row = *MainDataSet();
    row.fieldByName(QStringLiteral("SaleStateName")).setAsString(edtSaleState->currentText());
    const Field& state = row.fieldByName(QStringLiteral("SaleState_id"));
    ClientDataSet& states = dmSales->cdSaleState();
    Field& closed = row.fieldByName(QStringLiteral("ActualCloseDate"));
    // locate makes the found state the current record of the list, which is why the colour and
    // IsFinish can be read from it below.
    if (!state.isNull() && states.isActive() && states.locate(QStringLiteral("id"), state.value())) {
        row.fieldByName(QStringLiteral("color")).setValue(states.fieldByName(QStringLiteral("Color")).value());
        const Field& finish = states.fieldByName(QStringLiteral("IsFinish"));
        // A finishing state stamps today at midnight, replacing any earlier date; every other
        // state clears the date, so a reopened project loses it.
        if (!finish.isNull() && finish.asInteger() == 1)
            closed.setAsDateTime(QDateTime(QDate::currentDate(), QTime()));
        else
            closed.clear();
    } else {
        // Without a known state the project cannot count as closed.
        closed.clear();
    }
}

// Counts the company's projects by state. Empty text means there is nothing to report: no
// connection, no valid company or no projects. The inner join leaves out projects that have no
// state.
QString TfrmSaleEdit::CompanySalesText(qint64 CompanyId)
{
    if (!dmConnection || CompanyId <= 0)
        return {};
    SqlQuery q(&dmConnection->ADOConnection());
    q.setSql(QStringLiteral("SELECT cm_SaleState.Name AS StateName, COUNT(*) AS SaleCount FROM cm_Sale "
                            "INNER JOIN cm_SaleState ON cm_Sale.SaleState_id = cm_SaleState.id "
                            "WHERE cm_Sale.Company_id = :Company_id GROUP BY cm_SaleState.Name "
                            "ORDER BY cm_SaleState.Name"));
    q.paramByName(QStringLiteral("Company_id")).setAsInteger(CompanyId);
    q.open();
    if (q.isEmpty())
        return {};
    QString text = TranslateText(QStringLiteral("msgSalesExists"));
    // Each state adds a line of its name, a tab and the count, so three projects in the state
    // "Won" give "Won" and 3 under the heading.
    for (q.first(); !q.eof(); q.next())
        text += QLatin1Char('\n') + q.field(0).asString() + QStringLiteral(" \t") + q.field(1).asString();
    return text;
}

// Tells the user about projects the chosen company already has. It is information only and does
// not block the choice.
void TfrmSaleEdit::ShowCompanySales()
{
    DataSet* row = MainDataSet();
    if (!row)
        return;
    const Field& company = row->fieldByName(QStringLiteral("Company_id"));
    const QString text = company.isNull() ? QString() : CompanySalesText(company.asInteger());
    if (!text.isEmpty())
        ShowMessageDlg(text, mtInformation, MsgButtons::OK, 0);
}

// Lets the user choose from a dictionary that fills the given id and name fields of the row. The
// follow-up runs only for a result above 0, so after a cancelled choice no rule is applied.
void TfrmSaleEdit::pick(int code, const char* idField, const char* nameField, const std::function<void()>& after)
{
    DataSet* row = MainDataSet();
    if (!row)
        return;
    // The present id is passed along; 0 stands for none chosen yet.
    const Field& id = row->fieldByName(QString::fromLatin1(idField));
    const int result = ShowDictionary(code, row, QString::fromLatin1(idField), QString::fromLatin1(nameField), true,
                                      false, false, id.isNull() ? 0 : id.asInteger());
    if (result > 0 && after)
        after();
}

// Prepares the row and the lists for one showing. Defaults go in first, then the type's additional
// fields are bound, then the sums are shown, and only then are calculations allowed.
void TfrmSaleEdit::FormShow()
{
    TfrmEditTemplate::FormShow();
    // Stays false until the end, so that handlers set off while the dialog is being filled do not
    // recalculate from a half-prepared row.
    Ready = false;
    // At each opening the discount amount leads until the user types a percentage.
    DiscountByPercent = false;
    m_messageBar->hide();
    DataSet* row = MainDataSet();
    if (row && row->isEditing() && dmSales) {
        Field& responsible = row->fieldByName(QStringLiteral("Responsible_id"));
        // This applies to an existing project without a responsible person as well; the state and
        // currency defaults below are for new rows only.
        if (responsible.isNull()) {
            responsible.setAsInteger(CurrentUserID);
            row->fieldByName(QStringLiteral("ResponsibleName")).setAsString(CurrentUserName);
        }
        const bool inserting = row->state() == DataSet::State::Insert;
        ClientDataSet& states = dmSales->cdSaleState();
        if (!states.isActive())
            states.open();
        // The list has to be open for locate to find the start state. A state preset by the caller
        // is kept, and with no state marked as start the field stays empty.
        if (inserting && row->fieldByName(QStringLiteral("SaleState_id")).isNull()
            && states.locate(QStringLiteral("IsStart"), QVariant(qlonglong(1)))) {
            row->fieldByName(QStringLiteral("SaleState_id")).setValue(states.fieldByName(QStringLiteral("id")).value());
            row->fieldByName(QStringLiteral("SaleStateName")).setValue(states.fieldByName(QStringLiteral("Name")).value());
            // Gives the new row the start state's colour and close date, just as a choice by the
            // user would.
            ApplyStateRules();
        }
        ClientDataSet& currencies = dmSales->cdCurrency();
        if (!currencies.isActive())
            currencies.open();
        // Works like the state: only a new row without a currency takes the default one.
        if (inserting && row->fieldByName(QStringLiteral("Currency_id")).isNull()
            && currencies.locate(QStringLiteral("isDefault"), QVariant(qlonglong(1)))) {
            row->fieldByName(QStringLiteral("Currency_id")).setValue(currencies.fieldByName(QStringLiteral("id")).value());
            row->fieldByName(QStringLiteral("CurrencyName")).setValue(currencies.fieldByName(QStringLiteral("Name")).value());
            // Called after id and name are set, since the rate is looked up by the id and the
            // warning about a missing rate uses the name.
            UpdateCurrencyRate();
        }
    }
    // Opened outside the editing branch, so the tax list is also there for a row that is only
    // being viewed.
    if (dmSales && !dmSales->cdTax().isActive())
        dmSales->cdTax().open();
    // the type list, then the editors of the project's type
    if (dmSales)
        m_addInfo->setSubjectTypes(dmSales->cdSaleType());
    m_addInfo->Bind();
    // The stored sums are shown as they are while Ready is still false; opening a project does not
    // change them.
    showMoney();
    Ready = true;
}

// Stops the calculation again, so a box that loses the focus after closing cannot write sums into
// the row.
void TfrmSaleEdit::FormClose()
{
    TfrmEditTemplate::FormClose();
    Ready = false;
}

// Checks the dates before the template's OK handling; when they are refused, the dialog stays open
// and nothing is confirmed.
void TfrmSaleEdit::btnOKClick()
{
    // Taking the focus away from the current box sends its editingFinished, so a last typed sum is
    // validated and calculated before the row is confirmed.
    if (isVisible() && btnOK()->isEnabled())
        btnOK()->setFocus(Qt::OtherFocusReason);
    if (DataSet* row = MainDataSet(); row && row->isEditing()) {
        const Field& start = row->fieldByName(QStringLiteral("StartDate"));
        const Field& close = row->fieldByName(QStringLiteral("CloseByDate"));
        // Equal dates pass, and a missing date at either end switches the check off.
        if (!start.isNull() && !close.isNull() && close.asDateTime() < start.asDateTime()) {
            ShowMessageDlg(TranslateText(QStringLiteral("msgProjectDateValidation")), mtWarning, MsgButtons::OK, 0);
            // The focus goes back to the start date only if that box can take it.
            if (edtStartDate->isEnabled() && isVisible())
                edtStartDate->setFocus();
            return;
        }
    }
    TfrmEditTemplate::btnOKClick();
}

// Edits one row of cdContactInSale: the person, the role in the project and a description.
TfrmContactInSaleEdit::TfrmContactInSaleEdit(QWidget* parent)
    : TfrmEditTemplate(parent)
{
    setObjectName(QStringLiteral("frmContactInSaleEdit"));
    setWindowTitle(TranslateText(QStringLiteral("Contact in project")));
    dsMainEdit()->setDataSet(dmSales ? &dmSales->cdContactInSale() : nullptr);
    DialogRows rows(this);
    // Used for the person's button first and the role's button later, so each has to be connected
    // before the next Lookup call.
    TWebStyleButton* button = nullptr;
    edtPerson_id = rows.Lookup("edtPerson_id", "eContact:", QStringLiteral("Contact_id"),
                               dmMain ? &dmMain->cdContactLookup() : nullptr, &button, "btnPerson_id");
    // Shared by the box and the dictionary button, so both ways of choosing a person fill the name
    // and the phone alike.
    const auto takeContact = [this] {
        DataSet* row = MainDataSet();
        if (!row || !row->isEditing())
            return;
        row->fieldByName(QStringLiteral("ContactName")).setAsString(edtPerson_id->currentText());
        // The phone comes from the contact list. If the list is closed or lacks the person, Phone1
        // keeps its present value.
        if (dmMain && dmMain->cdContactLookup().isActive()
            && dmMain->cdContactLookup().locate(QStringLiteral("id"), row->fieldByName(QStringLiteral("Contact_id")).value()))
            row->fieldByName(QStringLiteral("Phone1")).setValue(dmMain->cdContactLookup().fieldByName(QStringLiteral("Phone1")).value());
    };
    connect(edtPerson_id, &QComboBox::activated, this, takeContact);
    connect(button, &QAbstractButton::clicked, this, [this, takeContact] {
        // The name and phone are taken over only after a confirmed choice, which a result above 0
        // stands for.
        if (ShowDictionary(14, MainDataSet(), QStringLiteral("Contact_id"), QStringLiteral("ContactName"), true, false,
                           false, 0)
            > 0)
            takeContact();
    });
    edtRole_id = rows.Lookup("edtRole_id", "eRoleInProject:", QStringLiteral("SaleRole_id"),
                             dmSales ? &dmSales->cdSaleRole() : nullptr, &button, "btnRole_id");
    connect(edtRole_id, &QComboBox::activated, this, [this] {
        if (DataSet* row = MainDataSet(); row && row->isEditing())
            row->fieldByName(QStringLiteral("SaleRoleName")).setAsString(edtRole_id->currentText());
    });
    // The role needs no follow-up: the dictionary is given both the id and the name field, and no
    // other field depends on it.
    connect(button, &QAbstractButton::clicked, this, [this] {
        ShowDictionary(15, MainDataSet(), QStringLiteral("SaleRole_id"), QStringLiteral("SaleRoleName"), true, false,
                       false, 0);
    });
    rows.Memo("edtDescription", "eDescription:", QStringLiteral("Description"));
    SetFocusControl(edtPerson_id);
    resize(420, 260);
}

void TfrmContactInSaleEdit::FormShow()
{
    TfrmEditTemplate::FormShow();
    if (edtPerson_id->isEnabled() && isVisible())
        edtPerson_id->setFocus();
}

} // namespace vcrm

#include "moc_TfrmSaleEdit.cpp"
