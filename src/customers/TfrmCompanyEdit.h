#pragma once

#include "forms/TfrmEditTemplate.h"

#include <QUrl>

#include <array>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace vcrm {

class TfmAddInfoInner;

// The card of one company, on the current row of the shared company list
// (dmMain's cdCompany, bound to dsMainEdit by the section before each use):
// names, phones with their types, addresses, bank and account manager, and
// the company type with its additional fields. A new company (add or copy)
// is checked for possible duplicates when it is confirmed; an edit is not.
//
// While the full name equals the name, typing the name changes both; a key
// pressed in the full name ends that for the showing. Changing the country
// clears the city, and the city list offers the country's cities only.
// Ctrl+click on the e-mail or web address opens it as a mailto: or http(s)
// link; anything else is refused.
class TfrmCompanyEdit : public TfrmEditTemplate
{
    Q_OBJECT
public:
    explicit TfrmCompanyEdit(QWidget* parent = nullptr);
    ~TfrmCompanyEdit() override;

    QLineEdit* edtName;
    QLineEdit* edtFullName;
    QLineEdit* edtCode;
    std::array<QLineEdit*, 3> edtPhone;
    std::array<QComboBox*, 3> edtPhoneDesc;
    std::array<TWebStyleButton*, 3> btnPhoneDesc;
    QLineEdit* edtEmail;
    QLineEdit* edtwww;
    QComboBox* edtCountry;
    TWebStyleButton* btnCountry;
    QLineEdit* edtIndex;
    QComboBox* edtRegion;
    TWebStyleButton* btnRegion;
    QComboBox* edtCity;
    TWebStyleButton* btnCity;
    QPlainTextEdit* edtAdress;
    QComboBox* edtBank;
    TWebStyleButton* btnBank;
    QLineEdit* edtAccountNumber;
    QComboBox* edtAcountManager;
    TWebStyleButton* btnAccountManager;
    TfmAddInfoInner* AddInfoFrame() const { return m_addInfo; }

    bool FullNameFollowsName() const { return m_fullNameFollowsName; }

    // The city list shows only the cities of the chosen country (all when
    // no country is chosen).
    void FilterCities();
    // The pickers: the dictionary's choice goes into the key and name columns.
    void btnCountryClick();
    void btnRegionClick();
    void btnCityClick();
    void btnBankClick();
    void btnAccountManagerClick();
    void btnPhoneDescClick(int Index); // 0..2
    // The link of the e-mail (mailto:) or web (http) editor, as it would be
    // opened; invalid when the text is no such link.
    QUrl LinkOf(const QLineEdit* Editor) const;
    // Opens it; false when refused.
    bool OpenLink(const QLineEdit* Editor);
    // What opens an accepted link (the desktop's handler; tests put their own).
    static void SetLinkOpener(std::function<bool(const QUrl&)> Opener);
    // The editors' input mask for the system setting PhoneMask: each "9" a
    // digit position (left open until filled), everything else literal.
    static QString PhoneInputMask(const QString& PhoneMask);

protected:
    void FormShow() override;
    void btnOKClick() override;
    void FormClose() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QComboBox* lookup(const char* name, const QString& field, const QString& list, TWebStyleButton** button,
                      const char* buttonName);
    void lookupChanged(const QString& nameField, QComboBox* box, bool alsoWhileBrowsing = false);
    void pick(int dictionary, const QString& idField, const QString& nameField);
    void phoneValidate(int Index);
    DataSet* row() const;
    bool editing() const;

    TfmAddInfoInner* m_addInfo = nullptr; // child
    bool m_fullNameFollowsName = false;
    QString m_phoneMask;
};

} // namespace vcrm
