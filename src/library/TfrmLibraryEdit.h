#pragma once

#include "framework/TfrmSectionEditItemTemplate.h"

class QLineEdit;

namespace vcrm {

class TfmAddInfoInner;

// The library item card: name, key words and code, and below them the
// library type with the additional fields it allows. Only the type is
// required.
class TfrmLibraryEdit : public TfrmSectionEditItemTemplate
{
    Q_OBJECT
public:
    explicit TfrmLibraryEdit(QWidget* parent = nullptr);
    ~TfrmLibraryEdit() override;

    void SetSection(int SectionId, TSQLEngine* Engine) override;
    void Open(int Mode) override;
    void SectionChanged() override;
    QString GetControlCaption(const QWidget* Control) const override;

    QLineEdit* edtName = nullptr;
    QLineEdit* edtKeyWords = nullptr;
    QLineEdit* edtCode = nullptr;
    TfmAddInfoInner* AddInfo() const { return m_addInfo; }

protected:
    void FormShow() override;

private:
    TfmAddInfoInner* m_addInfo = nullptr;
};

} // namespace vcrm
