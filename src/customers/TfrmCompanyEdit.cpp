/*
 * Builds the card of one company and keeps the columns that depend on each other in step while it
 * is edited. The constructor binds each editor to a column of the row behind dsMainEdit; the
 * handlers write what the bindings do not, mainly the names that stand beside the ids. FormShow
 * sets what depends on the row or the settings: two list filters, the phone mask and preset phone
 * types. FormClose lifts those filters, because the lists come from dmMain and are not the form's
 * own. On confirming, btnOKClick tidies the phones, checks a new row for duplicates and then hands
 * over to the base.
 */
#include "customers/TfrmCompanyEdit.h"

#include "controls/ControlTypes.h"
#include "controls/TWebStyleButton.h"
#include "core/MessageDlg.h"
#include "core/ServiceRoutines.h"
#include "core/ShellOpen.h"
#include "core/SystemSettings.h"
#include "core/TdmMain.h"
#include "core/services/IMainWindow.h"
#include "customers/TdmChecker.h"
#include "framework/addinfo/TfmAddInfoInner.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/bindings/LineEditBinding.h"
#include "platform/data/bindings/LookupComboBoxBinding.h"
#include "platform/data/bindings/PlainTextEditBinding.h"
#include "platform/i18n/TranslateText.h"
#include "platform/widgets/RefillingComboBox.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace vcrm {

namespace {

// The dictionaries the pickers open.
constexpr int kDictCountry = 3;
constexpr int kDictRegion = 4;
constexpr int kDictPhoneType = 5;
constexpr int kDictCity = 6;
constexpr int kDictContacts = 14;
// No button handler here opens this one; it is handed to m_addInfo, which deals with the company
// type.
constexpr int kDictCompanyType = 30;
constexpr int kDictBank = 31;
// Not a dictionary number: it goes into m_addInfo's SectionCode.
constexpr int kCompanyInfoSection = 1;

// Serves the free functions of this namespace. Inside the class's own methods the plain name tr
// finds QObject's function instead, which is why phoneValidate calls TranslateText itself. The key
// is read as Latin-1, so it must not hold other characters.
QString tr(const char* text)
{
    return TranslateText(QString::fromLatin1(text));
}

QLabel* label(QWidget* parent, const char* key)
{
    auto* l = new QLabel(tr(key), parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// Null while there is no main window. FormShow then lets the full name be edited and leaves the
// phones without a mask.
const TSystemSettings* systemSettings()
{
    return MainWindow() ? &MainWindow()->SystemSettings() : nullptr;
}

// Hands out a reference to one static function object, so an assignment through it by
// SetLinkOpener changes the opener for every card in the process, not just for one form.
std::function<bool(const QUrl&)>& linkOpener()
{
    static std::function<bool(const QUrl&)> opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return opener;
}

} // namespace

TfrmCompanyEdit::TfrmCompanyEdit(QWidget* parent)
    : TfrmEditTemplate(parent)
{
    setObjectName(QStringLiteral("frmCompanyEdit"));
    QWidget* panel = pnlControls();
    auto* outer = new QVBoxLayout(panel);
    auto* grid = new QGridLayout;
    outer->addLayout(grid);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setColumnMinimumWidth(1, 200);
    grid->setColumnMinimumWidth(3, 200);

    // Ties a new editor to a column by name. The constructor sets no data set on dsMainEdit, so a
    // wrong column name does not show up at this point in the code.
    const auto line = [this, panel](const char* name, const QString& field) {
        auto* edit = new QLineEdit(panel);
        edit->setObjectName(QString::fromLatin1(name));
        new LineEditBinding(edit, dsMainEdit(), field);
        return edit;
    };

    int r = 0;
    edtName = line("edtName", QStringLiteral("Name"));
    grid->addWidget(label(panel, "eCompanyName:"), r, 0);
    grid->addWidget(edtName, r, 1, 1, 3);
    ++r;
    edtFullName = line("edtFullName", QStringLiteral("FullName"));
    grid->addWidget(label(panel, "eFullName:"), r, 0);
    grid->addWidget(edtFullName, r, 1, 1, 3);
    ++r;
    edtCode = line("edtCode", QStringLiteral("Code"));
    grid->addWidget(label(panel, "eCode:"), r, 0);
    grid->addWidget(edtCode, r, 1);
    ++r;
    // The array index runs from 0 but names and columns count from 1: i = 0 builds edtPhone1 on
    // Phone1, with edtPhoneDesc1 on PhoneType1_id and the button btnPhoneDesc1.
    for (int i = 0; i < 3; ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        edtPhone[size_t(i)] = line(QByteArray("edtPhone" + n).constData(), QStringLiteral("Phone") + QString::number(i + 1));
        edtPhoneDesc[size_t(i)] = lookup(QByteArray("edtPhoneDesc" + n).constData(),
                                         QStringLiteral("PhoneType%1_id").arg(i + 1), QStringLiteral("PhoneType"),
                                         &btnPhoneDesc[size_t(i)], QByteArray("btnPhoneDesc" + n).constData());
        grid->addWidget(label(panel, QByteArray("Phone " + n + ":").constData()), r, 0);
        grid->addWidget(edtPhone[size_t(i)], r, 1);
        grid->addWidget(label(panel, "Phone type:"), r, 2);
        // The grid gets the holder, not the box: lookup puts the box and its button into one
        // holder widget, and placing the box alone would tear it away from the button.
        grid->addWidget(edtPhoneDesc[size_t(i)]->parentWidget(), r, 3);
        ++r;
    }
    edtEmail = line("edtEmail", QStringLiteral("EMailAddress"));
    grid->addWidget(label(panel, "E-mail:"), r, 0);
    grid->addWidget(edtEmail, r, 1);
    edtwww = line("edtwww", QStringLiteral("WEBAddress"));
    grid->addWidget(label(panel, "www:"), r, 2);
    grid->addWidget(edtwww, r, 3);
    ++r;
    edtCountry = lookup("edtCountry", QStringLiteral("Country_id"), QStringLiteral("Country"), &btnCountry, "btnCountry");
    grid->addWidget(label(panel, "eCountry:"), r, 0);
    grid->addWidget(edtCountry->parentWidget(), r, 1);
    edtIndex = line("edtIndex", QStringLiteral("PostCode"));
    grid->addWidget(label(panel, "ePostIndex:"), r, 2);
    grid->addWidget(edtIndex, r, 3);
    ++r;
    edtRegion = lookup("edtRegion", QStringLiteral("Region_id"), QStringLiteral("Region"), &btnRegion, "btnRegion");
    grid->addWidget(label(panel, "eRegion:"), r, 0);
    grid->addWidget(edtRegion->parentWidget(), r, 1);
    edtCity = lookup("edtCity", QStringLiteral("City_id"), QStringLiteral("City"), &btnCity, "btnCity");
    grid->addWidget(label(panel, "eCity:"), r, 2);
    grid->addWidget(edtCity->parentWidget(), r, 3);
    ++r;
    edtAdress = new QPlainTextEdit(panel);
    edtAdress->setObjectName(QStringLiteral("edtAdress"));
    // Tab moves on to the next editor instead of putting a tab character into the address.
    edtAdress->setTabChangesFocus(true);
    edtAdress->setFixedHeight(48);
    new PlainTextEditBinding(edtAdress, dsMainEdit(), QStringLiteral("Address"));
    grid->addWidget(label(panel, "eAddress:"), r, 0, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(edtAdress, r, 1, 1, 3);
    ++r;
    edtBank = lookup("edtBank", QStringLiteral("Bank_id"), QStringLiteral("Bank"), &btnBank, "btnBank");
    grid->addWidget(label(panel, "eBank:"), r, 0);
    grid->addWidget(edtBank->parentWidget(), r, 1);
    edtAccountNumber = line("edtAccountNumber", QStringLiteral("AccountNumber"));
    grid->addWidget(label(panel, "eAccountNumber:"), r, 2);
    grid->addWidget(edtAccountNumber, r, 3);
    ++r;
    edtAcountManager = lookup("edtAcountManager", QStringLiteral("AccountManager_id"), QStringLiteral("ContactLookup"),
                              &btnAccountManager, "btnAccountManager");
    grid->addWidget(label(panel, "eResponsible:"), r, 0);
    grid->addWidget(edtAcountManager->parentWidget(), r, 1);

    // the company type and its additional fields below the company's own
    m_addInfo = new TfmAddInfoInner(panel);
    // The panel is only described here; it is bound to the row by Bind in FormShow, after the list
    // of company types has been passed to it.
    m_addInfo->SectionCode = kCompanyInfoSection;
    m_addInfo->InfoTable = QStringLiteral("cm_CompanyInfo");
    m_addInfo->SubjTypeLinkTable = QStringLiteral("cm_AddInfoCompanyType");
    m_addInfo->RecordSource = dsMainEdit();
    m_addInfo->SubjTypeField = QStringLiteral("CompanyType_id");
    m_addInfo->SubjTypeNameField = QStringLiteral("CompanyTypeName");
    m_addInfo->SubjTypeDictionary = kDictCompanyType;
    m_addInfo->setMinimumHeight(110);
    outer->addWidget(m_addInfo, 1);
    // its rows lined up with the card's first column
    m_addInfo->AlignWithColumn(TfmAddInfoInner::GridColumn(*grid, 0), grid->horizontalSpacing(),
                               btnAccountManager->maximumWidth(), Qt::AlignRight);
    setTypeFrame(m_addInfo);

    // textEdited comes from the user's typing and not from setText, so text put into the box by
    // the program does not overwrite a full name. The name goes into the column, and the binding
    // of edtFullName brings it to the screen.
    connect(edtName, &QLineEdit::textEdited, this, [this](const QString& text) {
        DataSet* d = row();
        if (m_fullNameFollowsName && d && d->isEditing())
            d->fieldByName(QStringLiteral("FullName")).setAsString(text);
    });
    // The filter sees key presses in the full name and ends the following even when the key
    // changes no text.
    edtFullName->installEventFilter(this);
    // a full name given by the mouse (pasted from the box's menu, dropped)
    // is the user's own as much as a typed one: the name no longer writes it
    connect(edtFullName, &QLineEdit::textEdited, this, [this] { m_fullNameFollowsName = false; });
    edtEmail->installEventFilter(this);
    edtwww->installEventFilter(this);
    for (int i = 0; i < 3; ++i) {
        edtPhone[size_t(i)]->installEventFilter(this);
        // QLineEdit holds this signal back while a mask has required places open. PhoneInputMask
        // therefore makes its digits optional, or the check would not run for just the numbers it
        // should warn about.
        connect(edtPhone[size_t(i)], &QLineEdit::editingFinished, this, [this, i] { phoneValidate(i); });
        connect(btnPhoneDesc[size_t(i)], &QAbstractButton::clicked, this, [this, i] { btnPhoneDescClick(i); });
        // activated reports a choice made by the user, not an index set by the program. The
        // binding looks after the type's id; this handler adds the name beside it.
        connect(edtPhoneDesc[size_t(i)], &QComboBox::activated, this, [this, i] {
            lookupChanged(QStringLiteral("Phone%1Name").arg(i + 1), edtPhoneDesc[size_t(i)]);
        });
    }
    // FilterCities reads Country_id from the row, not from the box, so the new id has to be in the
    // row before this handler runs. Outside an edit nothing may be written, hence the early
    // return.
    connect(edtCountry, &QComboBox::activated, this, [this] {
        if (!editing())
            return;
        lookupChanged(QStringLiteral("CountryName"), edtCountry);
        FilterCities();
        // The old city may lie in another country. Id and name go together, or the row would show
        // a city name without a key.
        row()->fieldByName(QStringLiteral("City_id")).clear();
        row()->fieldByName(QStringLiteral("CityName")).clear();
    });
    // The region changes nothing but its own name: the city list depends on the country alone.
    connect(edtRegion, &QComboBox::activated, this, [this] { lookupChanged(QStringLiteral("RegionName"), edtRegion); });
    connect(edtCity, &QComboBox::activated, this, [this] { lookupChanged(QStringLiteral("CityName"), edtCity); });
    connect(edtBank, &QComboBox::activated, this, [this] { lookupChanged(QStringLiteral("BankName"), edtBank); });
    connect(edtAcountManager, &QComboBox::activated, this,
            [this] { lookupChanged(QStringLiteral("ManagerName"), edtAcountManager, true); });
    connect(btnCountry, &QAbstractButton::clicked, this, [this] { btnCountryClick(); });
    connect(btnRegion, &QAbstractButton::clicked, this, [this] { btnRegionClick(); });
    connect(btnCity, &QAbstractButton::clicked, this, [this] { btnCityClick(); });
    connect(btnBank, &QAbstractButton::clicked, this, [this] { btnBankClick(); });
    connect(btnAccountManager, &QAbstractButton::clicked, this, [this] { btnAccountManagerClick(); });

    SetFocusControl(edtName);
    resize(680, 600);
}

TfrmCompanyEdit::~TfrmCompanyEdit() = default;

// Makes a box that shows Name and stores id in the given column, with a "..." button beside it.
// Both sit in a holder widget, so the caller has to place the returned box's parentWidget(). The
// button comes back through the pointer argument, which must not be null.
QComboBox* TfrmCompanyEdit::lookup(const char* name, const QString& field, const QString& list,
                                   TWebStyleButton** button, const char* buttonName)
{
    auto* holder = new QWidget(pnlControls());
    auto* box = new RefillingComboBox(holder);
    box->setObjectName(QString::fromLatin1(name));
    // list is the name of one of dmMain's chained lists. Without dmMain the binding gets no list
    // at all.
    DataSet* data = dmMain ? dmMain->Chain(list).cd : nullptr;
    new LookupComboBoxBinding(box, dsMainEdit(), field, data, QStringLiteral("id"), QStringLiteral("Name"));
    *button = new TWebStyleButton(holder);
    (*button)->setObjectName(QString::fromLatin1(buttonName));
    (*button)->setCaption(QStringLiteral("..."));
    (*button)->setAlignment(ControlTypes::taCenter);
    (*button)->setFixedWidth(24);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box, 1);
    layout->addWidget(*button);
    return box;
}

// Can be null, so callers test it or go through editing() first.
DataSet* TfrmCompanyEdit::row() const
{
    return MainDataSet();
}

// True also means that row() is not null; the country handler and eventFilter rely on this and use
// row() without another test.
bool TfrmCompanyEdit::editing() const
{
    DataSet* d = row();
    return d && d->isEditing();
}

// Copies the box's text into the name column so that it agrees with the id beside it. An index of
// -1 means that nothing is chosen and gives an empty name. A closed data set or one in the Browse
// state is left alone.
void TfrmCompanyEdit::lookupChanged(const QString& nameField, QComboBox* box, bool alsoWhileBrowsing)
{
    DataSet* d = row();
    if (!d || !d->isActive() || (!alsoWhileBrowsing && !d->isEditing()) || d->state() == DataSet::State::Browse)
        return;
    d->fieldByName(nameField).setAsString(box->currentIndex() >= 0 ? box->currentText() : QString());
}

// The base goes first, since the enabled state it leaves on the editors is tested right after. The
// filters, the mask and the preset types are set anew at each showing, because row and settings
// may differ from the last one.
void TfrmCompanyEdit::FormShow()
{
    TfrmEditTemplate::FormShow();
    const TSystemSettings* settings = systemSettings();
    // This can only take the right away: an editor that is already disabled stays so, even for an
    // administrator. Otherwise an administrator may edit, and others may when the setting allows
    // it or no settings are at hand.
    if (edtFullName->isEnabled())
        edtFullName->setEnabled(CurrentUserIsAdmin || !settings || settings->UserCanEditFullCompanyName);
    if (dmMain) {
        // The account manager is to be chosen among workers. The filter sits on dmMain's list
        // rather than on a copy, so FormClose has to lift it.
        ClientDataSet& contacts = dmMain->cdContactLookup();
        contacts.setFilter(QStringLiteral("IsWorker=1"));
        contacts.setFiltered(true);
        // the type list of the additional fields: the company types
        m_addInfo->setSubjectTypes(*dmMain->Chain(QStringLiteral("CompanyType")).cd);
    }
    m_addInfo->Bind();
    FilterCities();
    // Kept in its raw form because phoneValidate compares with the setting itself; the editors get
    // the converted mask.
    m_phoneMask = settings ? settings->PhoneMask : QString();
    for (QLineEdit* phone : edtPhone)
        phone->setInputMask(PhoneInputMask(m_phoneMask));

    DataSet* d = row();
    // Presets are for new rows. An existing company without a phone type stays without one, so
    // that merely opening its card changes nothing.
    if (d && d->state() == DataSet::State::Insert) {
        for (int i = 0; i < 3; ++i) {
            Field& type = d->fieldByName(QStringLiteral("PhoneType%1_id").arg(i + 1));
            const int preset = DefaultPhoneTypeOption(i + 1);
            // A type that is already filled in wins over the preset, and a preset of 0 or less
            // counts as none.
            if (!type.isNull() || preset <= 0 || !dmMain)
                continue;
            ClientDataSet& phoneTypes = *dmMain->Chain(QStringLiteral("PhoneType")).cd;
            if (!phoneTypes.isActive())
                phoneTypes.open();
            // An id that is not on the list is dropped. locate also moves the list to the found
            // row, from which the name is then read: preset 4 for the first phone writes 4 to
            // PhoneType1_id and that type's name to Phone1Name.
            if (phoneTypes.locate(QStringLiteral("id"), preset)) {
                type.setAsInteger(preset);
                d->fieldByName(QStringLiteral("Phone%1Name").arg(i + 1))
                    .setAsString(phoneTypes.fieldByName(QStringLiteral("Name")).asString());
            }
        }
    }
    // Decided by comparing the two columns. A blank new company has both empty, which counts as
    // equal, so the full name follows from the first letter. With "North" and "North Ltd" it stays
    // as it is.
    m_fullNameFollowsName = d && d->isActive()
                            && d->fieldByName(QStringLiteral("FullName")).asString()
                                   == d->fieldByName(QStringLiteral("Name")).asString();
}

// Undoes the filters set by FormShow and FilterCities. Left on, they would hide cities and
// contacts from whatever else uses the same lists.
void TfrmCompanyEdit::FormClose()
{
    TfrmEditTemplate::FormClose();
    if (!dmMain)
        return;
    ClientDataSet& cities = *dmMain->Chain(QStringLiteral("City")).cd;
    cities.setFiltered(false);
    dmMain->cdContactLookup().setFiltered(false);
}

// Reads the country from the row, so it must be called after Country_id has changed. Country 7
// gives the filter "country_id= 7".
void TfrmCompanyEdit::FilterCities()
{
    if (!dmMain)
        return;
    ClientDataSet& cities = *dmMain->Chain(QStringLiteral("City")).cd;
    DataSet* d = row();
    // No data set, a closed one or a missing column is treated like an empty country: the whole
    // city list is offered.
    const Field* country = d && d->isActive() ? d->findField(QStringLiteral("Country_id")) : nullptr;
    if (!country || country->isNull()) {
        cities.setFiltered(false);
    } else {
        // the key is a number read from the row, never typed text
        cities.setFilter(QStringLiteral("country_id= ") + QString::number(country->asInteger()));
        cities.setFiltered(true);
    }
    // The binding lives as a child of its box and is found that way. Without the reload the box
    // would go on offering the cities of the previous filter.
    if (auto* binding = edtCity->findChild<LookupComboBoxBinding*>())
        binding->reloadItems();
}

// Puts the row into the edit state before the dictionary opens, because the choice is written to
// the two named columns of that row. The current id goes along as the last argument.
void TfrmCompanyEdit::pick(int dictionary, const QString& idField, const QString& nameField)
{
    DataSet* d = row();
    if (!d || !d->isActive())
        return;
    if (!d->isEditing())
        d->edit();
    ShowDictionary(dictionary, d, idField, nameField, true, false, true, d->fieldByName(idField).asInteger());
}

// Does not go through pick, because it needs the dictionary's result to decide what happens to the
// city.
void TfrmCompanyEdit::btnCountryClick()
{
    DataSet* d = row();
    if (!d || !d->isActive())
        return;
    if (!d->isEditing())
        d->edit();
    // -1 leaves the city and its list untouched. Any other result clears the city, even when the
    // same country was picked again.
    if (ShowDictionary(kDictCountry, d, QStringLiteral("Country_id"), QStringLiteral("CountryName"), true, false, true,
                       d->fieldByName(QStringLiteral("Country_id")).asInteger())
        == -1)
        return;
    // Runs after the dictionary has written the new Country_id, which is what the filter is built
    // from.
    FilterCities();
    d->fieldByName(QStringLiteral("City_id")).clear();
    d->fieldByName(QStringLiteral("CityName")).clear();
}

void TfrmCompanyEdit::btnRegionClick()
{
    pick(kDictRegion, QStringLiteral("Region_id"), QStringLiteral("RegionName"));
}

void TfrmCompanyEdit::btnCityClick()
{
    pick(kDictCity, QStringLiteral("City_id"), QStringLiteral("CityName"));
}

void TfrmCompanyEdit::btnBankClick()
{
    pick(kDictBank, QStringLiteral("Bank_id"), QStringLiteral("BankName"));
}

// The lookups are renewed before the pick, so that the list behind the box is fresh when the new
// id arrives.
void TfrmCompanyEdit::btnAccountManagerClick()
{
    if (dmMain)
        dmMain->RefreshLookups();
    pick(kDictContacts, QStringLiteral("AccountManager_id"), QStringLiteral("ManagerName"));
}

// Index 1 stands for the second phone and fills PhoneType2_id and Phone2Name.
void TfrmCompanyEdit::btnPhoneDescClick(int Index)
{
    pick(kDictPhoneType, QStringLiteral("PhoneType%1_id").arg(Index + 1), QStringLiteral("Phone%1Name").arg(Index + 1));
}

// Only warns; the number stays as typed. isModified keeps it quiet for a number the user has not
// touched, and with no mask set there is nothing to check against.
void TfrmCompanyEdit::phoneValidate(int Index)
{
    QLineEdit* phone = edtPhone[size_t(Index)];
    if (m_phoneMask.isEmpty() || !phone->isModified())
        return;
    // displayText keeps the blanks of the mask, which text() drops, so open places can still be
    // seen.
    const QString text = phone->displayText();
    if (!IsMaskFilled(text, m_phoneMask))
        ShowMessageDlg(FormatPercentS(TranslateText(QStringLiteral("msgPhoneYouHaveEnteredIsNotValid")), {m_phoneMask}),
                       mtWarning,
                       MsgButtons::OK, 0, mbOK);
}

// Turns the setting into Qt's mask language. "+9 (999)" becomes "+0 (000);_", and "8-099" becomes
// "8-\000;_": its own 0 is a fixed character and gets a backslash, while the nines turn into digit
// places. An empty setting gives an empty mask, which leaves the editor free.
QString TfrmCompanyEdit::PhoneInputMask(const QString& PhoneMask)
{
    // Anything after the first semicolon of the setting is dropped.
    const QString mask = PhoneMask.section(u';', 0, 0);
    if (mask.isEmpty())
        return QString();
    QString result;
    for (const QChar c : mask) {
        // In Qt's masks 9 demands a digit and 0 merely permits one.
        if (c == u'9')
            result += u'0'; // a digit may be missing: the check warns, the value stays
        else if (QStringLiteral("AaNnXx90Dd#HhBb><!;[]{}\\").contains(c))
            result += u'\\' + QString(c);
        else
            result += c;
    }
    // The part after the semicolon makes "_" the sign for an open place.
    return result + QStringLiteral(";_");
}

// Recognises the editor by its pointer; one that is neither the e-mail nor the web box gives an
// invalid link, as an empty text does. safeExternalLink has the last word on both kinds.
QUrl TfrmCompanyEdit::LinkOf(const QLineEdit* Editor) const
{
    const QString text = Editor->text().trimmed();
    if (text.isEmpty())
        return QUrl();
    if (Editor == edtEmail)
        return safeExternalLink(QStringLiteral("mailto:") + text);
    if (Editor == edtwww) {
        const bool hasScheme = text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
                               || text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
        return safeExternalLink(hasScheme ? text : QStringLiteral("http://") + text);
    }
    return QUrl();
}

bool TfrmCompanyEdit::OpenLink(const QLineEdit* Editor)
{
    const QUrl url = LinkOf(Editor);
    // An invalid link never reaches the opener. The result is also false when the opener itself
    // reports failure.
    return url.isValid() && linkOpener()(url);
}

// An empty function puts the desktop's handler back, so linkOpener() always holds something that
// can be called.
void TfrmCompanyEdit::SetLinkOpener(std::function<bool(const QUrl&)> Opener)
{
    if (Opener)
        linkOpener() = std::move(Opener);
    else
        linkOpener() = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

// Serves three kinds of editors: the full name, the two link boxes and the phones. What is not
// returned as handled goes on to the base, so the key that ends the following still reaches the
// full name.
bool TfrmCompanyEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtFullName && event->type() == QEvent::KeyPress) {
        m_fullNameFollowsName = false;
    } else if ((watched == edtEmail || watched == edtwww) && event->type() == QEvent::MouseButtonPress
               && (static_cast<QMouseEvent*>(event)->modifiers() & Qt::ControlModifier)) {
        OpenLink(static_cast<QLineEdit*>(watched));
        // The click is used up even when the link was refused, so Ctrl+click does not also move
        // the text cursor.
        return true;
    } else if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        for (int i = 0; i < 3; ++i) {
            if (watched != edtPhone[size_t(i)])
                continue;
            // a masked editor cannot be emptied by typing
            if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier && editing()) {
                // Column and editor are both emptied, so neither keeps the old number. Returning
                // true stops the line edit from also treating Ctrl+Delete as "delete the word to
                // the right".
                row()->fieldByName(QStringLiteral("Phone%1").arg(i + 1)).clear();
                edtPhone[size_t(i)]->clear();
                return true;
            }
        }
    }
    return TfrmEditTemplate::eventFilter(watched, event);
}

// The order matters: first the text still being typed goes to the row, then empty phone masks are
// removed, then duplicates are looked for, and only then does the base confirm.
void TfrmCompanyEdit::btnOKClick()
{
    // Taking the focus makes the editor in use finish its input; otherwise its last text could be
    // missing from the row.
    if (btnOK()->isEnabled() && isVisible())
        btnOK()->setFocus(Qt::OtherFocusReason);
    // Lets events that are still waiting run before the row is fetched and read below.
    QCoreApplication::processEvents();
    DataSet* d = row();
    // a mask leaves its separators in an untouched phone: that is no number
    if (d && d->isEditing())
        for (const char* phone : {"Phone1", "Phone2", "Phone3"}) {
            Field& f = d->fieldByName(QLatin1String(phone));
            const QString text = f.asString();
            // "+ () -" holds no letter or digit and is cleared to null, while "+ (12) -" stays
            // although it is unfinished.
            if (!text.isEmpty() && std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetterOrNumber(); }))
                f.clear();
        }
    if (d && d->state() == DataSet::State::Insert && dmChecker) {
        TCompanyCheckValues values;
        values.Name = d->fieldByName(QStringLiteral("Name")).asString();
        values.EMail = d->fieldByName(QStringLiteral("EMailAddress")).asString();
        for (const char* phone : {"Phone1", "Phone2", "Phone3"})
            values.Phones << d->fieldByName(QLatin1String(phone)).asString();
        // A false answer leaves the card open with its row still in the insert state. This runs
        // after the phones were tidied, so bare separators are not compared as numbers.
        if (!dmChecker->CheckCompanyDuplicates(*this, d, values))
            return;
    }
    TfrmEditTemplate::btnOKClick();
}

} // namespace vcrm

#include "moc_TfrmCompanyEdit.cpp"
