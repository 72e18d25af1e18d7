#pragma once

#include "forms/EditFormRoutines.h"
#include "forms/TfrmEditTemplate.h"

#include <QPointer>

#include <array>
#include <memory>
#include <vector>

class QComboBox;
class QGridLayout;
class QLineEdit;
class QPlainTextEdit;

namespace vcrm {

class ClientDataSet;
class CustomGrid;
class DataSet;
class Field;
class LookupComboBoxBinding;
class SqlQuery;
class TWebStyleButton;
class TfmAddInfoInner;
class TfrmUserProperty;

// The card of a contact: the current row of dmMain's contact list edited in
// place, with the lookups of its company, department, position, responsible
// worker, country, region, city and phone types (each with its dictionary
// behind "..."), four phones under the system's phone mask, the contact type
// and additional fields below, and "User properties" for administrators.
//
// Followers: typing the name also types the salutation (Dear) until the
// salutation is typed itself; choosing a position also writes the full
// position until that is typed itself. Choosing a company offers to copy the
// company's address, phones and mail address into the contact. The cities
// offered are those of the chosen country.
//
// The section's commands run the card through AddContact, EditContact and
// CopyContact; the shared edit runners post the row while the card is open,
// so a refused write keeps the card open with the user's input.
class TfrmContactEdit : public TfrmEditTemplate
{
    Q_OBJECT
public:
    explicit TfrmContactEdit(QWidget* parent = nullptr);
    ~TfrmContactEdit() override;

    // ---- entry points of the section's commands. Grid shows dmMain's contact
    // list; Notify is the runner's after-procedure (the section's
    // UpdateButtons). Each returns true when the card ended with OK and the
    // row (and its additional fields) was written; otherwise the row was
    // cancelled. The phones' mirror in the phone table and the group offer
    // stay the section's work.
    //
    // Add: inserts a row unless the list is inserting one already (a caller
    // that prefilled it, such as a new contact of a company).
    bool AddContact(CustomGrid* Grid, const QString& Caption, const EditNotify& Notify = {});
    bool EditContact(CustomGrid* Grid, const QString& Caption, bool ReadOnly, const EditNotify& Notify = {});
    bool CopyContact(CustomGrid* Grid, const QString& Caption, const EditNotify& Notify = {});

    // The user accepted copying the company's data on the last showing (the
    // section then copies the company's phones too).
    bool CompanyDataCopied() const { return m_companyDataCopied; }
    // Whether the row's value of F is one the card fills in from another
    // (the salutation from the name, the full position from the position)
    // and the user has not typed over it on this showing.
    bool FieldFollows(const Field& F) const;
    // Set before adding a contact for a company already chosen in the row:
    // the card offers to copy the company's data once it is up.
    void SetFillOnActivate(bool Value) { m_fillOnActivate = Value; }
    bool FillOnActivate() const { return m_fillOnActivate; }

    // Copies the chosen company's address, phones and mail address into the
    // contact after asking; nothing (and no question) without a company.
    void FillFromCompany();
    // Offers only the cities of the row's country (all without a country).
    void FilterCitiesByCountry();
    // Opens "User properties" on the row.
    void btnUserClick();

    // The check for possible duplicates of a new contact (an add or a copy)
    // before it is saved: true when saving may go on.
    bool CheckDuplicates();

    // Controls, for the section and for tests.
    QLineEdit* edtName() const { return m_edtName; }
    QLineEdit* edtDear() const { return m_edtDear; }
    QComboBox* edtSex() const { return m_edtSex; }
    QComboBox* edtCompany() const { return m_edtCompany; }
    QComboBox* edtPosition() const { return m_edtPosition; }
    QLineEdit* edtFullPositionName() const { return m_edtFullPositionName; }
    QComboBox* edtAcountManager() const { return m_edtAcountManager; }
    QComboBox* edtCountry() const { return m_edtCountry; }
    QComboBox* edtCity() const { return m_edtCity; }
    QLineEdit* edtWWW() const { return m_edtWWW; }
    QLineEdit* edtPhone(int Index) const { return m_edtPhone.at(size_t(Index)); } // 0 ... 3
    TWebStyleButton* btnUser() const { return m_btnUser; }
    TfmAddInfoInner* AddInfoPanel() const { return m_addInfo; }
    TfrmUserProperty* UserProperties() const { return m_userProperty; }

protected:
    void FormShow() override;
    void btnOKClick() override;
    void FormClose() override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    struct Lookup
    {
        QComboBox* box = nullptr;
        TWebStyleButton* button = nullptr;
        LookupComboBoxBinding* binding = nullptr;
        QString idField;
        QString nameField;
        int dictionary = 0;
    };

    void buildControls();
    void buildPhones(QGridLayout* Grid, int Row);
    void buildAddInfo(QGridLayout* Grid, int Row);
    QLineEdit* addLine(const char* Name, const QString& Field);
    Lookup& addLookup(const char* Name, const char* ButtonName, const QString& IdField, const QString& NameField,
                      ClientDataSet& List, int Dictionary);
    void pickFromDictionary(Lookup& L);
    void lookupChosen(Lookup& L);
    void nameTyped();
    void positionChosen();
    void countryChosen();
    void phoneLeft(int Index);
    void applyDefaultPhoneTypes();
    void prepareRow(CustomGrid* Grid);
    bool saveAddInfo(bool Confirmed);
    DataSet* row() const;

    QLineEdit* m_edtName = nullptr;
    QLineEdit* m_edtDear = nullptr;
    QComboBox* m_edtSex = nullptr;
    QComboBox* m_edtCompany = nullptr;
    QComboBox* m_edtPosition = nullptr;
    QLineEdit* m_edtFullPositionName = nullptr;
    QComboBox* m_edtAcountManager = nullptr;
    QComboBox* m_edtCountry = nullptr;
    QComboBox* m_edtCity = nullptr;
    QLineEdit* m_edtWWW = nullptr;
    QPlainTextEdit* m_edtAddress = nullptr;
    std::array<QLineEdit*, 4> m_edtPhone{};
    TWebStyleButton* m_btnUser = nullptr;
    TfmAddInfoInner* m_addInfo = nullptr;           // child
    TfrmUserProperty* m_userProperty = nullptr;    // child window
    SqlQuery* m_qrCompany = nullptr;               // child
    std::vector<std::unique_ptr<Lookup>> m_lookups; // stable addresses for the handlers
    Lookup* m_company = nullptr;                    // not owned: entries of m_lookups
    Lookup* m_city = nullptr;
    QString m_phoneMask;
    bool m_companyDataCopied = false;
    bool m_fillOnActivate = false;
    bool m_fullPositionFollows = false;
    bool m_dearFollowsName = false;
};

} // namespace vcrm
