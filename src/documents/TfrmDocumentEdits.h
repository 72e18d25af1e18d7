#pragma once

#include "forms/TfrmEditTemplate.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QLineEdit;
class QPlainTextEdit;

namespace vcrm {

// The edit dialog of a document type: Name, Description and Code; OK with
// an empty Code is refused.
class TfrmDocumentTypeEdit : public TfrmEditTemplate
{
    Q_OBJECT
public:
    explicit TfrmDocumentTypeEdit(QWidget* parent = nullptr);
    QLineEdit* edName;
    QLineEdit* edCode;

protected:
    bool FormCloseQuery(int Result) override;
};

// The edit dialog of a signature type: Name and Description.
class TfrmDocumentSignatureTypeEdit : public TfrmEditTemplate
{
    Q_OBJECT
public:
    explicit TfrmDocumentSignatureTypeEdit(QWidget* parent = nullptr);
    QLineEdit* edName;
};

// A row of a detail list: the linked row chosen in a lookup (or through its
// dictionary with "...") and a description.
class TfrmDocumentDetailEdit : public TfrmEditTemplate
{
    Q_OBJECT
public:
    struct Setup
    {
        const char* name;
        const char* caption;
        const char* lookupName;   // edSignatureType / edContact
        const char* label;
        const char* buttonName;   // btnSignatureType / btnContact
        const char* idField;      // DocumentSignatureType_id / Contact_id
        const char* nameField;    // DocumentSignatureTypeName / ContactName
        int dictionary;           // dispatcher code of the "..." button
    };
    TfrmDocumentDetailEdit(const Setup& Setup, DataSet* List, QWidget* parent = nullptr);

    QComboBox* edLookup;
    TWebStyleButton* btnLookup;
    QPlainTextEdit* edDescription;

    // The "..." button: picks through the dictionary into the dialog's row.
    void btnLookupClick();

private:
    Setup m_setup;
};

// The edit dialog of a document state: its document type (picked from the
// types, or with "..."), name, start and finish flags, the colour its
// documents are written in, and a description.
class TfrmDocumentStateEdit : public TfrmEditTemplate
{
    Q_OBJECT
public:
    explicit TfrmDocumentStateEdit(QWidget* parent = nullptr);
    QLineEdit* edName;
    QComboBox* edDocumentType;
    TWebStyleButton* btnDocumentType;
    QCheckBox* chIsStart;
    QCheckBox* chIsFinish;
    QPushButton* btnColor;

    // The colour of the row into the swatch.
    void ShowColor();
    void PickColor();
    // The chosen type's name into the row's DocumentTypeName.
    void ShowTypeName();

protected:
    void FormShow() override;
};

// The two shared instances, made on first use.
TfrmDocumentDetailEdit* SignatureTypesInDocumentTypeEditForm();
TfrmDocumentDetailEdit* ContactInDocumentSignatureTypeEditForm();

} // namespace vcrm
