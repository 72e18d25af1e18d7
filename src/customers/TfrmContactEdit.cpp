/*
 * Builds the contact card in code and opens it to add, edit or copy the current row of a grid.
 * Each entry point calls prepareRow, gives the additional fields their record id, runs the dialog
 * and ends in saveAddInfo. While the card is open, a chosen id passes through lookupChosen, which
 * writes the name beside it and starts what depends on it: the company's data, the full position
 * or the city list. Two flags decide whether the salutation and the full position still follow
 * their sources; FormShow sets them and typing by the user ends them. The city list is shared, so
 * its filter is lifted on closing.
 */
#include "customers/TfrmContactEdit.h"

#include "controls/ControlTypes.h"
#include "controls/TWebStyleButton.h"
#include "core/CommandGuard.h"
#include "core/MessageDlg.h"
#include "core/ServiceRoutines.h"
#include "core/ShellOpen.h"
#include "core/SystemSettings.h"
#include "core/TStorage.h"
#include "core/TdmModify.h"
#include "customers/TdmChecker.h"
#include "core/TdmConnection.h"
#include "core/TdmMain.h"
#include "core/services/IMainWindow.h"
#include "customers/PhoneMask.h"
#include "customers/TfrmUserProperty.h"
#include "framework/addinfo/TfmAddInfoInner.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/bindings/ComboBoxBinding.h"
#include "platform/data/bindings/LineEditBinding.h"
#include "platform/data/bindings/LookupComboBoxBinding.h"
#include "platform/data/bindings/PlainTextEditBinding.h"
#include "platform/grid/CustomGrid.h"
#include "platform/i18n/TranslateText.h"
#include "platform/store/Registry.h"
#include "platform/util/Error.h"
#include "platform/widgets/RefillingComboBox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTimer>

namespace vcrm {

namespace {

QString tx(const char* text)
{
    return TranslateText(QString::fromLatin1(text));
}

QString latin(const char* text)
{
    return QString::fromLatin1(text);
}

// The company data copied into a contact.
const char kCompanySql[] =
    "SELECT cm_Company.ID, cm_Company.Name, cm_Company.Phone1, cm_Company.Phone2, cm_Company.Phone3,\r\n"
    "  cm_Company.Address, cm_Company.PostCode, cm_Company.EMailAddress, cm_Company.WEBAddress,\r\n"
    "  cm_Company.City_id, cm_Company.Country_id, cm_Company.Region_id, cm_Company.PhoneType1_id,\r\n"
    "  cm_Company.PhoneType2_id, cm_Company.PhoneType3_id, cm_City.Name AS CityName,\r\n"
    "  cm_Country.Name AS CountryName, cm_Region.Name AS RegionName, cm_PhoneType_1.Name AS Phone1Name,\r\n"
    "  cm_PhoneType_2.Name AS Phone2Name, cm_PhoneType_3.Name AS Phone3Name\r\n"
    "FROM (((((cm_Company\r\n"
    "  LEFT OUTER JOIN cm_City ON cm_Company.City_id = cm_City.id)\r\n"
    "  LEFT OUTER JOIN cm_Country ON cm_Company.Country_id = cm_Country.id)\r\n"
    "  LEFT OUTER JOIN cm_Region ON cm_Company.Region_id = cm_Region.id)\r\n"
    "  LEFT OUTER JOIN cm_PhoneType cm_PhoneType_1 ON cm_Company.PhoneType1_id = cm_PhoneType_1.id)\r\n"
    "  LEFT OUTER JOIN cm_PhoneType cm_PhoneType_2 ON cm_Company.PhoneType2_id = cm_PhoneType_2.id)\r\n"
    "  LEFT OUTER JOIN cm_PhoneType cm_PhoneType_3 ON cm_Company.PhoneType3_id = cm_PhoneType_3.id\r\n"
    "WHERE cm_Company.id = :ID";

// Tells a phone from an empty mask: "+ () -" gives false, "+7" gives true, and so does a number
// that is only begun. An empty text gives false.
bool hasLetterOrDigit(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetterOrNumber(); });
}

QLabel* label(QWidget* parent, const char* key)
{
    auto* l = new QLabel(tx(key), parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

} // namespace

// The data set is attached before buildControls, which makes the bindings on dsMainEdit. The
// height is taken from sizeHint afterwards, when the controls are there to be measured.
TfrmContactEdit::TfrmContactEdit(QWidget* parent)
    : TfrmEditTemplate(parent)
    , m_userProperty(new TfrmUserProperty(this))
    , m_qrCompany(new SqlQuery(this))
{
    setObjectName(QStringLiteral("frmContactEdit"));
    m_qrCompany->setObjectName(QStringLiteral("qrCompany"));
    m_qrCompany->setSql(latin(kCompanySql));
    if (dmMain)
        dsMainEdit()->setDataSet(&dmMain->cdContact());
    buildControls();
    resize(680, sizeHint().height());
}

TfrmContactEdit::~TfrmContactEdit() = default;

DataSet* TfrmContactEdit::row() const
{
    return MainDataSet();
}

// ---- building ----

QLineEdit* TfrmContactEdit::addLine(const char* Name, const QString& Field)
{
    // The editor belongs to the panel; the binding ties it to the column through dsMainEdit, so
    // the same editor serves whichever data set prepareRow attaches later.
    auto* edit = new QLineEdit(pnlControls());
    edit->setObjectName(latin(Name));
    new LineEditBinding(edit, dsMainEdit(), Field);
    return edit;
}

// Makes one box with its "..." button and the record that joins them to their columns and
// dictionary. The widgets are not placed here: the caller puts them into the grid.
TfrmContactEdit::Lookup& TfrmContactEdit::addLookup(const char* Name, const char* ButtonName, const QString& IdField,
                                                    const QString& NameField, ClientDataSet& List, int Dictionary)
{
    // The handlers below keep a reference to this record. It is held by a unique_ptr so that its
    // address stays the same when m_lookups grows; storing the records by value would leave the
    // earlier handlers with dangling references.
    auto entry = std::make_unique<Lookup>();
    Lookup& L = *entry;
    m_lookups.push_back(std::move(entry));
    L.idField = IdField;
    L.nameField = NameField;
    L.dictionary = Dictionary;
    L.box = new RefillingComboBox(pnlControls());
    L.box->setObjectName(latin(Name));
    L.binding = new LookupComboBoxBinding(L.box, dsMainEdit(), IdField, &List, QStringLiteral("id"),
                                          QStringLiteral("Name"));
    // The filter lets Delete empty the box, see eventFilter.
    L.box->installEventFilter(this);
    L.button = new TWebStyleButton(pnlControls());
    L.button->setObjectName(latin(ButtonName));
    L.button->setCaption(QStringLiteral("..."));
    L.button->setAlignment(ControlTypes::taCenter);
    L.button->setFixedSize(22, 21);
    connect(L.button, &QPushButton::clicked, this, [this, &L] { runCommand(this, [&] { pickFromDictionary(L); }); });
    // A choice in the box and a pick from the dictionary both end in lookupChosen, so the
    // dependent columns are filled the same way.
    SetEditorChangeHandler(L.box, [this, &L](QWidget*) { lookupChosen(L); });
    return L;
}

// The grid has two halves of three columns each, for label, editor and button: 0 to 2 and 3 to 5.
// An editor without a button spans two columns, so its right edge lines up with the buttons.
void TfrmContactEdit::buildControls()
{
    QWidget* panel = pnlControls();
    auto* grid = new QGridLayout(panel);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    grid->setColumnMinimumWidth(1, 200);
    grid->setColumnMinimumWidth(4, 200);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(4, 1);
    const auto place = [grid](int row, int column, QWidget* w, int span = 1) { grid->addWidget(w, row, column, 1, span); };
    const auto lookupAt = [&](int row, int column, const char* key, Lookup& L) {
        place(row, column, label(panel, key));
        place(row, column + 1, L.box);
        place(row, column + 2, L.button);
    };

    m_edtName = addLine("edtName", QStringLiteral("Name"));
    m_edtDear = addLine("edtDear", QStringLiteral("Dear"));
    place(0, 0, label(panel, "eContactName:"));
    place(0, 1, m_edtName, 2);
    place(0, 3, label(panel, "eDear:"));
    place(0, 4, m_edtDear, 2);
    SetEditorChangeHandler(m_edtName, [this](QWidget*) { nameTyped(); });
    // textEdited comes from the user's own typing. The text nameTyped puts into this box through
    // the row does not raise it, so the following does not end itself.
    connect(m_edtDear, &QLineEdit::textEdited, this, [this] { m_dearFollowsName = false; });

    m_edtSex = new QComboBox(panel);
    m_edtSex->setObjectName(QStringLiteral("edtSex"));
    m_edtSex->addItem(tx("Male"));
    m_edtSex->addItem(tx("Female"));
    new ComboBoxBinding(m_edtSex, dsMainEdit(), QStringLiteral("Sex"));
    place(1, 0, label(panel, "eGender:"));
    place(1, 1, m_edtSex, 2);
    place(1, 3, label(panel, "eCode:"));
    place(1, 4, addLine("edtCode", QStringLiteral("Code")), 2);

    Lookup& company = addLookup("edtCompany", "btnCompany", QStringLiteral("Company_id"), QStringLiteral("CompanyName"),
                                dmMain->cdCompanyLookup(), 1);
    // Kept so that lookupChosen can tell the company from the other lookups by its address, and
    // buildAddInfo can use the width of its button.
    m_company = &company;
    m_edtCompany = company.box;
    lookupAt(2, 0, "eCompany:", company);
    // pickFromDictionary tests for the number 14 and refreshes the lookups first, so the two
    // places have to agree.
    Lookup& manager = addLookup("edtAcountManager", "btnAccountManager", QStringLiteral("AccountManager_id"),
                                QStringLiteral("ManagerName"), dmMain->cdWorkerLookup(), 14);
    m_edtAcountManager = manager.box;
    lookupAt(2, 3, "eResponsible:", manager);

    lookupAt(3, 0, "eDepartment:",
             addLookup("edtDivision", "btnDivision", QStringLiteral("Department_id"), QStringLiteral("DepartmentName"),
                       *dmMain->Chain(QStringLiteral("Department")).cd, 7));
    Lookup& position = addLookup("edtPosition", "btnPosition", QStringLiteral("Position_id"),
                                 QStringLiteral("PositionName"), *dmMain->Chain(QStringLiteral("Position")).cd, 8);
    m_edtPosition = position.box;
    lookupAt(3, 3, "ePosition:", position);

    m_edtFullPositionName = addLine("edtFullPositionName", QStringLiteral("FullPositionName"));
    // As with the salutation, a full position typed by the user is no longer replaced when another
    // position is chosen.
    connect(m_edtFullPositionName, &QLineEdit::textEdited, this, [this] { m_fullPositionFollows = false; });
    place(4, 0, label(panel, "eFullPosition:"));
    place(4, 1, m_edtFullPositionName, 5);

    place(5, 0, label(panel, "E-mail:"));
    place(5, 1, addLine("edtEmail1", QStringLiteral("EMailAddress1")), 2);
    place(5, 3, label(panel, "E-mail2:"));
    place(5, 4, addLine("edtEmail2", QStringLiteral("EMailAddress2")), 2);

    m_edtWWW = addLine("edtWWW", QStringLiteral("WEBAddress"));
    QFont link = m_edtWWW->font();
    link.setUnderline(true);
    m_edtWWW->setFont(link);
    m_edtWWW->setStyleSheet(QStringLiteral("color: navy;"));
    // Needed for Ctrl+click, which eventFilter turns into opening the link.
    m_edtWWW->installEventFilter(this);
    place(6, 0, label(panel, "www:"));
    place(6, 1, m_edtWWW, 2);
    Lookup& country = addLookup("edtCountry", "btnCountry", QStringLiteral("Country_id"), QStringLiteral("CountryName"),
                                *dmMain->Chain(QStringLiteral("Country")).cd, 3);
    m_edtCountry = country.box;
    lookupAt(6, 3, "eCountry:", country);

    place(7, 0, label(panel, "ePostIndex:"));
    place(7, 1, addLine("edtPostCode", QStringLiteral("PostCode")), 2);
    lookupAt(7, 3, "eRegion:",
             addLookup("edtRegion", "btnRegion", QStringLiteral("Region_id"), QStringLiteral("RegionName"),
                       *dmMain->Chain(QStringLiteral("Region")).cd, 4));

    Lookup& city = addLookup("edtCity", "btnCity", QStringLiteral("City_id"), QStringLiteral("CityName"),
                             *dmMain->Chain(QStringLiteral("City")).cd, 6);
    // Kept for the country filter, which works on this lookup's list and reloads its box.
    m_city = &city;
    m_edtCity = city.box;
    lookupAt(8, 0, "eCity:", city);

    m_edtAddress = new QPlainTextEdit(panel);
    m_edtAddress->setObjectName(QStringLiteral("edtAddress"));
    // Tab leaves the address instead of being typed into it.
    m_edtAddress->setTabChangesFocus(true);
    m_edtAddress->setFixedHeight(48);
    new PlainTextEditBinding(m_edtAddress, dsMainEdit(), QStringLiteral("Address"));
    place(9, 0, label(panel, "eAddress:"));
    place(9, 1, m_edtAddress, 5);

    // The four phones take up grid rows 10 and 11, so the button below goes into row 12 and the
    // additional fields into row 13.
    buildPhones(grid, 10);

    m_btnUser = new TWebStyleButton(panel);
    m_btnUser->setObjectName(QStringLiteral("btnUser"));
    m_btnUser->setCaption(tx("User properties"));
    m_btnUser->setAlignment(ControlTypes::taCenter);
    m_btnUser->setFixedHeight(21);
    connect(m_btnUser, &QPushButton::clicked, this, [this] { runCommand(this, [this] { btnUserClick(); }); });
    place(12, 4, m_btnUser, 2);

    buildAddInfo(grid, 13);
}

// Lays out the phones two to a row, with the type box where other rows have their label. The last
// one, i = 3, with Row 10 lands in grid row 11 from column 3 on and works on Phone4, PhoneType4_id
// and Phone4Name.
void TfrmContactEdit::buildPhones(QGridLayout* Grid, int Row)
{
    for (int i = 0; i < 4; ++i) {
        const int gridRow = Row + i / 2;
        const int column = (i % 2) * 3;
        const QString n = QString::number(i + 1);
        // Held in named variables because addLookup takes plain char pointers, which have to stay
        // valid during the call.
        const QByteArray type = ("edtPhoneDesc" + n).toLatin1();
        const QByteArray button = ("btnPhoneDesc" + n).toLatin1();
        Lookup& L = addLookup(type.constData(), button.constData(), QStringLiteral("PhoneType%1_id").arg(n),
                              QStringLiteral("Phone%1Name").arg(n), *dmMain->Chain(QStringLiteral("PhoneType")).cd, 5);
        L.box->setFixedWidth(110);
        QLineEdit* phone = addLine(("edtPhone" + n).toLatin1().constData(), QStringLiteral("Phone") + n);
        // Lets eventFilter see Ctrl+Delete and the loss of focus.
        phone->installEventFilter(this);
        m_edtPhone.at(size_t(i)) = phone;
        // a mask leaves its separators in an empty phone: that is no phone.
        // Without a mask the text is what was typed: a leading "+" is the
        // start of a number and must stay.
        SetEditorChangeHandler(phone, [this, i](QWidget*) {
            DataSet* data = row();
            QLineEdit* edit = m_edtPhone.at(size_t(i));
            if (data && data->isEditing() && !edit->inputMask().isEmpty() && !hasLetterOrDigit(edit->text()))
                data->fieldByName(QStringLiteral("Phone%1").arg(i + 1)).setAsString(QString());
        });
        auto* cell = Grid;
        cell->addWidget(L.box, gridRow, column);
        cell->addWidget(phone, gridRow, column + 1);
        cell->addWidget(L.button, gridRow, column + 2);
    }
}

// Comes after the company lookup has been built, since the width of its button is used to line up
// the panel; without one the width counts as 0.
void TfrmContactEdit::buildAddInfo(QGridLayout* Grid, int Row)
{
    m_addInfo = new TfmAddInfoInner(pnlControls());
    m_addInfo->setObjectName(QStringLiteral("TypeFrame"));
    m_addInfo->SectionCode = 2;
    m_addInfo->InfoTable = QStringLiteral("cm_ContactInfo");
    m_addInfo->SubjTypeLinkTable = QStringLiteral("cm_AddInfoContactType");
    m_addInfo->RecordSource = dsMainEdit();
    m_addInfo->SubjTypeField = QStringLiteral("ContactType_id");
    m_addInfo->SubjTypeNameField = QStringLiteral("ContactTypeName");
    m_addInfo->SubjTypeDictionary = 9;
    // A change in an additional field is passed to the form's script method OnDataChange with the
    // name of the field.
    m_addInfo->OnValueChanged = [this](const QString& name) {
        RunScriptMethod(QStringLiteral("OnDataChange"), QVariantList{QVariant(name)});
    };
    Grid->addWidget(m_addInfo, Row, 0, 1, 6);
    // its rows lined up with the card's first column
    m_addInfo->AlignWithColumn(TfmAddInfoInner::GridColumn(*Grid, 0), Grid->horizontalSpacing(),
                               m_company ? m_company->button->maximumWidth() : 0, Qt::AlignRight);
    setTypeFrame(m_addInfo);
    // Without a connection the panel stays unbound for now; prepareRow binds it each time the card
    // is opened.
    if (dmConnection)
        m_addInfo->Bind();
}

// ---- entry points ----

void TfrmContactEdit::prepareRow(CustomGrid* Grid)
{
    // The card then edits the very list the grid shows, in place of the contacts attached by the
    // constructor. Without a grid or its data set the earlier one stays.
    if (Grid && Grid->dataSet())
        dsMainEdit()->setDataSet(Grid->dataSet());
    // the contact type is chosen in the additional-information panel
    m_addInfo->setSubjectTypes(*dmMain->Chain(QStringLiteral("ContactType")).cd);
    // Comes after the subject types are set, so the panel already has its list of types when it is
    // bound.
    if (dmConnection)
        m_addInfo->Bind();
}

// Returns what the dialog returned, and after a confirmed one points the panel at the stored row.
// For an added or copied contact this replaces the 0 that stood for "no record yet".
bool TfrmContactEdit::saveAddInfo(bool Confirmed)
{
    if (!Confirmed)
        return false;
    // the additional fields were saved with the row, in its transaction
    const DataSet* data = row();
    m_addInfo->SetRecordId(data ? data->fieldByName(QStringLiteral("id")).asInteger() : 0);
    return true;
}

bool TfrmContactEdit::AddContact(CustomGrid* Grid, const QString& Caption, const EditNotify& Notify)
{
    DataSet* data = Grid ? Grid->dataSet() : nullptr;
    if (!data)
        return false;
    prepareRow(Grid);
    // The caller may have begun the new row already and filled in some columns; a second append
    // would leave that row behind.
    if (data->state() != DataSet::State::Insert)
        data->append();
    // A new contact has no id yet, and 0 keeps the panel from staying on the record shown before.
    m_addInfo->SetRecordId(0);
    return saveAddInfo(EditWithEditForm(this, Caption, Grid, Notify, false));
}

bool TfrmContactEdit::EditContact(CustomGrid* Grid, const QString& Caption, bool ReadOnly, const EditNotify& Notify)
{
    DataSet* data = Grid ? Grid->dataSet() : nullptr;
    // Without a current row there is nothing to edit, and reading its id below would make no
    // sense.
    if (!data || !data->isActive() || data->isEmpty())
        return false;
    prepareRow(Grid);
    m_addInfo->SetRecordId(data->fieldByName(QStringLiteral("id")).asInteger());
    // Has to be a named variable, so that it lives until the dialog has returned. It asks
    // FieldFollows through the lambda, so the answer reflects the flags at the time of asking and
    // not those of this moment.
    const FollowedWithRecord followed(*data, [this](const Field& f) { return FieldFollows(f); });
    return saveAddInfo(EditWithEditForm(this, Caption, Grid, Notify, ReadOnly));
}

bool TfrmContactEdit::CopyContact(CustomGrid* Grid, const QString& Caption, const EditNotify& Notify)
{
    DataSet* data = Grid ? Grid->dataSet() : nullptr;
    if (!data || !data->isActive() || data->isEmpty())
        return false;
    prepareRow(Grid);
    // The copy is a record of its own, so the panel must not be left on the id of the contact it
    // is taken from.
    m_addInfo->SetRecordId(0);
    return saveAddInfo(CopyWithEditForm(this, Caption, Grid, Notify, false, false));
}

// ---- showing and closing ----

void TfrmContactEdit::FormShow()
{
    // The steps below build on each other: the base first, then open lists, then the city filter
    // on an open list, then masks, and last the flags that depend on the state of the row.
    TfrmEditTemplate::FormShow();
    // Counts per showing; FillFromCompany sets it once the user has agreed to the copying.
    m_companyDataCopied = false;
    for (const auto& L : m_lookups) {
        DataSet* list = L->binding->lookupDataSet();
        // A list may still be closed when its box is built. Once it is opened, the box has to be
        // filled again.
        if (list && !list->isActive()) {
            list->open();
            L->binding->reloadItems();
        }
    }
    FilterCitiesByCountry();

    m_phoneMask = MainWindow() ? MainWindow()->SystemSettings().PhoneMask : QString();
    const QString inputMask = PhoneInputMask(m_phoneMask);
    for (QLineEdit* phone : m_edtPhone) {
        phone->setInputMask(inputMask);
        // Setting a mask reworks the text in the editor, so the stored value is fetched from the
        // row again.
        if (FieldBinding* binding = FieldBinding::of(phone))
            binding->refresh();
        // The steps above are not the user's work. Without this, phoneLeft could warn about a
        // number nobody has touched.
        phone->setModified(false);
    }

    DataSet* data = row();
    // On a new row both followers start switched on, whatever the columns hold.
    if (data && data->state() == DataSet::State::Insert) {
        m_dearFollowsName = true;
        m_fullPositionFollows = true;
        applyDefaultPhoneTypes();
    } else if (data && data->isActive()) {
        // On an existing row the full position follows only while no position is set, and the
        // salutation only while it equals the name.
        m_fullPositionFollows = data->fieldByName(QStringLiteral("PositionName")).asString().isEmpty();
        m_dearFollowsName =
            data->fieldByName(QStringLiteral("Name")).asString() == data->fieldByName(QStringLiteral("Dear")).asString();
    }

    // user properties are an administrator's, and only on a row he may change
    m_btnUser->setEnabled(CurrentUserIsAdmin && btnOK()->isEnabled());

    // The question asked by FillFromCompany is put off to the next turn of the event loop, so that
    // the card is already on the screen behind it.
    if (m_fillOnActivate)
        QTimer::singleShot(0, this, [this] {
            runCommand(this, [this] {
                // exchange reads the flag and lowers it in one step, so a second timer finds it
                // down and asks nothing. A card closed in the meantime is skipped too.
                if (!std::exchange(m_fillOnActivate, false) || !isVisible())
                    return;
                FillFromCompany();
            });
        });
}

void TfrmContactEdit::FormClose()
{
    TfrmEditTemplate::FormClose();
    // Cancels a fill that is still waiting, so it cannot start at the next showing.
    m_fillOnActivate = false;
    // the city list is shared: every other form sees all cities again
    if (m_city)
        if (DataSet* cities = m_city->binding->lookupDataSet())
            cities->setFiltered(false);
}

// Reads DefaultPhoneType1 to DefaultPhoneType4 from the registry and uses them for phones without
// a type. If the list of types is closed or the key cannot be opened, the row stays as it is.
void TfrmContactEdit::applyDefaultPhoneTypes()
{
    DataSet* data = row();
    ClientDataSet& types = *dmMain->Chain(QStringLiteral("PhoneType")).cd;
    if (!data || !types.isActive())
        return;
    Registry r;
    RegistryKeyScope key(r, TStorage::defaultRoot() + QStringLiteral("\\Options\\Global"), false);
    if (!key.open())
        return;
    for (int i = 1; i <= 4; ++i) {
        const QString name = QStringLiteral("DefaultPhoneType%1").arg(i);
        Field& type = data->fieldByName(QStringLiteral("PhoneType%1_id").arg(i));
        // A type the row already has is kept, and a missing registry value leaves the type empty.
        if (!type.isNull() || !r.valueExists(name))
            continue;
        const int id = r.readInteger(name);
        // A stored 3 is taken only if type 3 is still on the list. locate leaves the list on that
        // row, so the name written next belongs to the same type.
        if (id > 0 && types.locate(QStringLiteral("id"), id)) {
            type.setAsInteger(id);
            data->fieldByName(QStringLiteral("Phone%1Name").arg(i)).setValue(types.fieldByName(QStringLiteral("Name")).value());
        }
    }
    key.close();
}

void TfrmContactEdit::btnOKClick()
{
    // taking the focus hands the value of the editor being typed in over
    if (isVisible() && btnOK()->isEnabled())
        btnOK()->setFocus(Qt::OtherFocusReason);
    DataSet* data = row();
    // Existing contacts are not checked. If the check says no, the base is not called and the card
    // stays open.
    if (data && data->state() == DataSet::State::Insert && !CheckDuplicates())
        return;
    TfrmEditTemplate::btnOKClick();
}

// True means that the contact may be saved. With no checker or no row there is nothing to compare,
// which counts as true as well.
bool TfrmContactEdit::CheckDuplicates()
{
    DataSet* data = row();
    if (!dmChecker || !data)
        return true;
    const auto text = [data](const char* Field) { return data->fieldByName(QString::fromLatin1(Field)).asString(); };
    TContactCheckValues values;
    values.Name = text("Name");
    values.EMails = {text("EMailAddress1"), text("EMailAddress2")};
    values.Phones = {text("Phone1"), text("Phone2"), text("Phone3"), text("Phone4")};
    return dmChecker->CheckContactDuplicates(*this, data, values);
}

// ---- followers and lookups ----

void TfrmContactEdit::pickFromDictionary(Lookup& L)
{
    DataSet* data = row();
    // The button can be pressed on a card that may not be changed, so the test is made here before
    // a dictionary is opened.
    if (!data || !data->isEditing() || !L.box->isEnabled())
        return;
    if (L.dictionary == 14)
        dmMain->RefreshLookups(); // the responsible is picked among the current workers
    const Field& id = data->fieldByName(L.idField);
    // The id chosen so far is passed on, with 0 standing for none. The dictionary writes id and
    // name into the row.
    const int chosen = ShowDictionary(L.dictionary, data, L.idField, L.nameField, true, false, false,
                                      id.isNull() ? 0 : id.asInteger());
    // Entries may have been added or renamed in the dictionary, so the box reads its list again
    // even when nothing was picked.
    L.binding->reloadItems();
    if (chosen > 0)
        lookupChosen(L);
}

// Expects the new id to be in the row already and looks up its name in the box's list. Then at
// most one follow-up runs: company, position or country.
void TfrmContactEdit::lookupChosen(Lookup& L)
{
    DataSet* data = row();
    if (!data || !data->isEditing())
        return;
    // the section's grid shows the names: they follow the ids
    const Field& id = data->fieldByName(L.idField);
    QString name;
    if (!id.isNull())
        if (DataSet* list = L.binding->lookupDataSet(); list && list->isActive()) {
            // locate moves the list's current row. The list is used elsewhere too, so its place is
            // restored afterwards.
            const int saved = list->recNo();
            if (list->locate(QStringLiteral("id"), id.value()))
                name = list->fieldByName(QStringLiteral("Name")).asString();
            list->setRecNo(saved);
        }
    // An empty id, a closed list or an id that is not on it gives a null name, so no name of an
    // earlier choice stays behind.
    data->fieldByName(L.nameField).setValue(name.isEmpty() ? QVariant() : QVariant(name));
    // An emptied company falls through without a question, since there is nothing to copy from.
    if (&L == m_company && !id.isNull())
        FillFromCompany();
    else if (L.box == m_edtPosition)
        positionChosen();
    else if (L.box == m_edtCountry)
        countryChosen();
}

// Answers from the flags for just two columns, compared without regard to case; any other column
// gives false.
bool TfrmContactEdit::FieldFollows(const Field& F) const
{
    const QString& name = F.fieldName();
    if (name.compare(QLatin1String("Dear"), Qt::CaseInsensitive) == 0)
        return m_dearFollowsName;
    if (name.compare(QLatin1String("FullPositionName"), Qt::CaseInsensitive) == 0)
        return m_fullPositionFollows;
    return false;
}

// Copies from the Name column and not from the editor, so the typed text has to be in the row by
// then. A null name makes the salutation null as well.
void TfrmContactEdit::nameTyped()
{
    DataSet* data = row();
    if (m_dearFollowsName && data && data->isEditing())
        data->fieldByName(QStringLiteral("Dear")).setValue(data->fieldByName(QStringLiteral("Name")).value());
}

// PositionName has just been written by lookupChosen, so the full position gets the new name and
// not the one before.
void TfrmContactEdit::positionChosen()
{
    DataSet* data = row();
    if (m_fullPositionFollows && data && data->isEditing())
        data->fieldByName(QStringLiteral("FullPositionName"))
            .setValue(data->fieldByName(QStringLiteral("PositionName")).value());
}

// The filter is rebuilt from the new country first. The city is then emptied with its name, as it
// may lie in another country.
void TfrmContactEdit::countryChosen()
{
    FilterCitiesByCountry();
    DataSet* data = row();
    if (data && data->isEditing()) {
        data->fieldByName(QStringLiteral("City_id")).clear();
        data->fieldByName(QStringLiteral("CityName")).clear();
    }
}

void TfrmContactEdit::FilterCitiesByCountry()
{
    DataSet* cities = m_city ? m_city->binding->lookupDataSet() : nullptr;
    const DataSet* data = row();
    if (!cities)
        return;
    // A closed or empty data set is treated like a row without a country: the filter comes off and
    // the whole city list is offered.
    const QVariant country = data && data->isActive() && !data->isEmpty()
                                 ? data->fieldByName(QStringLiteral("Country_id")).value()
                                 : QVariant();
    if (country.isNull() || !country.isValid()) {
        cities->setFiltered(false);
    } else {
        const qint64 id = country.toLongLong();
        // The id is copied into the predicate, so a later change of the country has no effect
        // until this method runs again. Cities without a country are hidden while the filter is
        // on.
        cities->setFilterPredicate([id](const DataSet& d) {
            const Field& c = d.fieldByName(QStringLiteral("Country_id"));
            return !c.isNull() && c.asInteger() == id;
        });
        cities->setFiltered(true);
    }
    m_city->binding->reloadItems();
}

// Copies the chosen company's address, phones and links into the contact after asking. It writes
// to the row directly and not through lookupChosen, so names and the city filter have to be dealt
// with here.
void TfrmContactEdit::FillFromCompany()
{
    DataSet* data = row();
    if (!data || !data->isEditing())
        return;
    const Field& company = data->fieldByName(QStringLiteral("Company_id"));
    // no company, nothing to copy and nothing to ask
    if (company.isNull() || company.asInteger() <= 0)
        return;
    if (ShowMessageDlg(tx("msgContactFillContactWithCompany"), mtConfirmation, MsgButtons::YesNo, 0, mbYes)
        != ModalResult::mrYes)
        return;
    // The user has already agreed at this point, so the missing connection is raised as an error
    // and not passed over in silence.
    if (!dmConnection)
        throw Error(QStringLiteral("No database connection for qrCompany"));
    // Set before the query runs, so it records that the user agreed, even if the company is no
    // longer found.
    m_companyDataCopied = true;
    m_qrCompany->close();
    m_qrCompany->setConnection(&dmConnection->ADOConnection());
    m_qrCompany->paramByName(QStringLiteral("ID")).setAsInteger(company.asInteger());
    m_qrCompany->open();
    if (!m_qrCompany->isEmpty()) {
        // from reads a column of the company and set writes one of the contact. The values go
        // across as variants, so a null can be recognised.
        const auto from = [this](const char* name) { return m_qrCompany->fieldByName(latin(name)).value(); };
        const auto set = [data](const QString& name, const QVariant& value) { data->fieldByName(name).setValue(value); };
        // Each id travels with its name. Split up, the row would show the name of one entry and
        // hold the key of another.
        const struct
        {
            const char* id;
            const char* name;
            const char* target;
            const char* targetName;
        } lookups[] = {{"Country_id", "CountryName", "Country_id", "CountryName"},
                       {"Region_id", "RegionName", "Region_id", "RegionName"},
                       {"City_id", "CityName", "City_id", "CityName"},
                       {"PhoneType1_id", "Phone1Name", "PhoneType1_id", "Phone1Name"},
                       {"PhoneType2_id", "Phone2Name", "PhoneType2_id", "Phone2Name"},
                       {"PhoneType3_id", "Phone3Name", "PhoneType3_id", "Phone3Name"}};
        for (const auto& l : lookups) {
            const QVariant id = from(l.id);
            // A lookup the company lacks leaves the contact's own: region 5 stays when the company
            // has no region.
            if (id.isNull() || !id.isValid())
                continue;
            set(latin(l.target), id);
            set(latin(l.targetName), from(l.name));
        }
        // Texts are treated differently from the lookups: a null becomes an empty text and is
        // still written, so a contact's Phone1 is emptied when the company has none. Phone4 and
        // EMailAddress1 are not touched; the company's e-mail goes into the second one.
        const auto text = [&](const char* name) {
            const QVariant v = from(name);
            return v.isNull() ? QString() : v.toString();
        };
        set(QStringLiteral("PostCode"), text("PostCode"));
        set(QStringLiteral("Phone1"), text("Phone1"));
        set(QStringLiteral("Phone2"), text("Phone2"));
        set(QStringLiteral("Phone3"), text("Phone3"));
        set(QStringLiteral("EMailAddress2"), text("EMailAddress"));
        set(QStringLiteral("WEBAddress"), text("WEBAddress"));
        set(QStringLiteral("Address"), text("Address"));
    }
    m_qrCompany->close();
    // Country_id may have changed above, and the city box must offer the cities that belong to it.
    FilterCitiesByCountry();
}

// ---- user properties ----

void TfrmContactEdit::btnUserClick()
{
    DataSet* data = row();
    // The button is disabled for others, and the rights are tested again here before the dialog
    // opens.
    if (!data || !data->isEditing() || !CurrentUserIsAdmin)
        return;
    // IsAdmin is more than a yes or no: the value 2 passes false to Execute, any other value true.
    const bool special = data->fieldByName(QStringLiteral("IsAdmin")).asInteger() == 2;
    m_userProperty->Execute(*data, !special);
}

// ---- keys and clicks ----

void TfrmContactEdit::phoneLeft(int Index)
{
    QLineEdit* phone = m_edtPhone.at(size_t(Index));
    // Leaving a phone without having changed it gives no warning.
    if (!phone->isModified())
        return;
    // Lowered before the message, because its window takes the focus and could set off the same
    // check again. The warning thus comes once per change.
    phone->setModified(false);
    // an unfinished number is kept: the warning only points it out
    if (!PhoneFillsMask(m_phoneMask, phone->text()))
        ShowMessageDlg(FormatPercentS(tx("msgPhoneYouHaveEnteredIsNotValid"), {m_phoneMask.section(u';', 0, 0)}),
                       mtWarning, MsgButtons::OK, 0);
}

// Handles the keys that empty a phone or a lookup, the check of a phone being left, and Ctrl+click
// on the web address. Events not used up here go on to the base.
bool TfrmContactEdit::eventFilter(QObject* Watched, QEvent* Event)
{
    // The place in the array gives the column number: the phone at place 2 belongs to Phone3.
    const auto phone = std::find(m_edtPhone.begin(), m_edtPhone.end(), Watched);
    DataSet* data = row();
    if (Event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(Event);
        const bool editing = data && data->isEditing();
        if (phone != m_edtPhone.end() && key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier
            && editing && !(*phone)->isReadOnly()) {
            // Ctrl+Delete empties the column and is used up, since with a mask the separators
            // cannot be deleted by typing. A read-only phone is left alone.
            data->fieldByName(QStringLiteral("Phone%1").arg(phone - m_edtPhone.begin() + 1)).setAsString(QString());
            return true;
        }
        // Only plain Delete counts, and only in a row being edited; with a modifier the key goes
        // on to the box.
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier && editing)
            for (const auto& L : m_lookups)
                if (L->box == Watched && L->box->isEnabled()) {
                    data->fieldByName(L->idField).clear();
                    data->fieldByName(L->nameField).clear();
                    L->box->setCurrentIndex(-1);
                    // Runs with the id already null, so the follow-ups match the empty choice: an
                    // emptied country also clears the city and lifts its filter, and an emptied
                    // company asks nothing.
                    runCommand(this, [&] { lookupChosen(*L); });
                    return true;
                }
    } else if (Event->type() == QEvent::FocusOut && phone != m_edtPhone.end()) {
        // The event is not used up: the line edit still has to handle losing the focus itself.
        runCommand(this, [&] { phoneLeft(int(phone - m_edtPhone.begin())); });
    } else if (Event->type() == QEvent::MouseButtonPress && Watched == m_edtWWW) {
        const auto* mouse = static_cast<QMouseEvent*>(Event);
        if (mouse->modifiers() & Qt::ControlModifier) {
            // only a web or mail link is handed to the desktop, never a program
            openExternalLink(m_edtWWW->text().trimmed());
            // Used up whether or not a link was opened, so the click does not also move the text
            // cursor.
            return true;
        }
    }
    return TfrmEditTemplate::eventFilter(Watched, Event);
}

} // namespace vcrm

#include "moc_TfrmContactEdit.cpp"
