#pragma once

#include "framework/templates/TfmSectionTemplate.h"

#include <QDate>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;

namespace vcrm {

class TfmDocumentData;
class TfmLinkedDocuments;
class TfmSignatures;
class TfmProductsIn;

// The Documents section: the document list with its groups, filter and
// reports, a panel of its own that narrows the list to one document type
// and a period, and the detail pages of the current document (product
// lines, signatures, linked documents, additional information, files,
// description, access).
//
// Two instances exist: the section ("Documents\<user>") and the document
// picker ("SelectDocuments\<user>"); each keeps its layout under its key.
class TfmDocument : public TfmSectionTemplate
{
    Q_OBJECT
public:
    TfmDocument(QWidget* Owner, const QString& KeyName, int SectionId = 12);
    ~TfmDocument() override;

    TfmDocumentData& GetDocumentData() const;

    int GetDocumentType() const;
    void SetDocumentType(int TypeId);
    bool GetPeriodEnabled() const;
    void SetPeriodEnabled(bool Value);
    int GetPeriodType() const;
    void SetPeriodType(int Kind);
    QDate GetPeriodFrom() const;
    void SetPeriodFrom(const QDate& Date);
    QDate GetPeriodTo() const;
    void SetPeriodTo(const QDate& Date);
    bool GetPeriodFromEmpty() const;
    void SetPeriodFromEmpty(bool Value);
    bool GetPeriodToEmpty() const;
    void SetPeriodToEmpty(bool Value);
    // "All documents" and every document type, keeping the chosen one.
    void FillDocumentTypes();
    // The panel shows what the list uses.
    void UpdateFilterControls();
    // A date typed into a bound: refused when it leaves the period empty
    // (From after To), the other bound taking its place.
    void PeriodFromEntered(const QDate& Date);
    void PeriodToEntered(const QDate& Date);

    // The detail pages, once they were first shown.
    TfmProductsIn* ProductsPage() const;
    TfmSignatures* SignaturesPage() const;
    TfmLinkedDocuments* DocumentsPage() const;

    TWebPanel* pnlDocuments() const { return m_pnlDocuments; }
    QComboBox* edDocumentType() const { return m_edDocumentType; }
    QCheckBox* chkPeriodEnabled() const { return m_chkPeriodEnabled; }
    QComboBox* edPeriodType() const { return m_edPeriodType; }
    QDateEdit* edPeriodFrom() const { return m_edPeriodFrom; }
    QDateEdit* edPeriodTo() const { return m_edPeriodTo; }
    bool Activated() const { return m_activated; }

    void Initialize() override;
    void Activate() override;
    void SaveLayout() const override;
    void LoadLayout() override;
    void UpdateControls() override;
    void HandleEvent(int Code, const QVariant& Value, QObject* Sender) override;
    QString GetDefaultScript() const override;

private:
    // The items of the type box as stored now, on the type the list shows.
    void fillDocumentTypeItems();
    void buildFilterPanel();
    std::vector<TDetailPageFactory> detailPages();
    template <class Setter>
    void locked(Setter&& Set);

    TWebPanel* m_pnlDocuments = nullptr;
    QComboBox* m_edDocumentType = nullptr;
    QCheckBox* m_chkPeriodEnabled = nullptr;
    QComboBox* m_edPeriodType = nullptr;
    QLabel* m_lblPeriodFrom = nullptr;
    QDateEdit* m_edPeriodFrom = nullptr;
    QLabel* m_lblPeriodTo = nullptr;
    QDateEdit* m_edPeriodTo = nullptr;
    bool m_activated = false;
    int m_controlsUpdating = 0;
};

// The key a Documents frame keeps its layout under for the logged-in user.
QString DocumentsStorageKey(bool Picker);
// A Documents frame made, initialized and activated over Owner: the
// section's own, or a picker's (its OK strip shown, one document at a time).
TfmDocument* CreateDocumentsFrame(QWidget* Owner, bool Picker);

} // namespace vcrm
