#pragma once

#include "framework/dictionaries/TdictTemplate.h"

#include <functional>

namespace vcrm {

class TWebPageControl;
class TWebTabSheet;
class TfmDocumentDetailFrame;

// A document dictionary with a detail page under its list: the frame on the
// page lists the linked rows of the current row. The frame follows the
// window's read-only state.
class TdictDocumentDetails : public TdictTemplate
{
    Q_OBJECT
public:
    using FrameFactory = std::function<TfmDocumentDetailFrame*(QWidget* parent)>;
    TdictDocumentDetails(const char* pageName, const char* pageCaption, FrameFactory factory, QWidget* parent);

    TWebPageControl* pcDetails() const { return m_pcDetails; }
    TWebTabSheet* DetailPage() const { return m_page; }
    TfmDocumentDetailFrame* DetailFrame() const { return m_frame; }

    virtual DataSet* GetDataSet() const;
    virtual int GetSelectedCount() const;
    virtual void GetFieldValue(const QString& FieldName, QVariant& Value) const;
    virtual int GetCurrentId() const;
    virtual bool HasSelection() const;
    virtual void UpdateDetails();
    virtual void UpdateDetailButtons();
    void UpdateButtons() override;

protected:
    // Creates the frame when needed and shows the current row's list.
    void ShowDetails();

private:
    TWebPageControl* m_pcDetails = nullptr;
    TWebTabSheet* m_page = nullptr;
    FrameFactory m_factory;
    TfmDocumentDetailFrame* m_frame = nullptr; // child of the page, made on first use
};

// The document types, with the signature types a type needs.
class TdictDocumentType : public TdictDocumentDetails
{
    Q_OBJECT
public:
    explicit TdictDocumentType(QWidget* parent = nullptr);
    void ShowSignatureTypes() { ShowDetails(); }
};

// The signature types, with the contacts who may sign in each.
class TdictDocumentSignatureType : public TdictDocumentDetails
{
    Q_OBJECT
public:
    explicit TdictDocumentSignatureType(QWidget* parent = nullptr);
    void ShowContacts() { ShowDetails(); }
};

} // namespace vcrm
