#pragma once

#include "framework/TfrmSectionEditItemTemplate.h"

class QComboBox;
class QDateTimeEdit;
class QLineEdit;

namespace vcrm {

class TfmAddInfoInner;
class TWebStyleButton;

// The document card: name, number, date, responsible (a worker), contact,
// company, project, campaign and state, and below them the document type
// with the additional fields it allows. Name, state and type are required;
// choosing a type puts the type's start state into the state.
//
// The document and its signature rows are written in one transaction: a
// new (or copied) document gets an unsigned row for every signature type
// its type needs, and an edited document whose stored fields changed has
// its signatures reset to unsigned.
class TfrmDocumentEdit : public TfrmSectionEditItemTemplate
{
    Q_OBJECT
public:
    explicit TfrmDocumentEdit(QWidget* parent = nullptr);
    ~TfrmDocumentEdit() override;

    void SetSection(int SectionId, TSQLEngine* Engine) override;
    void Open(int Mode) override;
    void SectionChanged() override;
    QString GetControlCaption(const QWidget* Control) const override;
    bool SaveRecord() override;

    // The type's start state into DocumentState_id; a type without one
    // leaves the state as it is.
    virtual void SetStartState();
    virtual void DocumentTypeChanged();
    virtual void ApplyStartState();

    // The "..." buttons: a dictionary in selection mode into the field.
    void PickResponsible();
    void Pick(int Code, const QString& IdField);

    // Whether the last OK wrote a change of the document's own fields (an
    // edit that changed nothing resets no signature).
    bool DocumentChanged() const { return m_documentChanged; }

    QLineEdit* edName = nullptr;
    QLineEdit* edNumber = nullptr;
    QDateTimeEdit* edDocumentDate = nullptr;
    QComboBox* edResponsibile = nullptr;
    QComboBox* edContact = nullptr;
    QComboBox* edCompany = nullptr;
    QComboBox* edSale = nullptr;
    QComboBox* edMarketingEvent = nullptr;
    QComboBox* edState = nullptr;
    TWebStyleButton* btnResponsibile = nullptr;
    TWebStyleButton* btnContact = nullptr;
    TWebStyleButton* btnCompany = nullptr;
    TWebStyleButton* btnSale = nullptr;
    TWebStyleButton* btnMarketingEvent = nullptr;
    TWebStyleButton* btnState = nullptr;
    TfmAddInfoInner* AddInfo() const { return m_addInfo; }
    QComboBox* edDocumentType() const;

protected:
    void FormShow() override;

private:
    // The state list offers the states of the document's type (while it has
    // one); the data frame puts the list back when the dialog is done.
    void showStatesOfType();
    bool storedFieldsChanged() const;
    // Puts the local row back to an unsaved new row with its values, after
    // the transaction that wrote it was rolled back.
    void restoreNewRow(const QList<QPair<QString, QVariant>>& Values);

    TfmAddInfoInner* m_addInfo = nullptr;
    bool m_documentChanged = false;
};

} // namespace vcrm
