#pragma once

#include "framework/dictionaries/TdictTemplate.h"

namespace vcrm {

class TfrmMailAcountEdit;

// "E-mail accounts": the logged-in user's own mail accounts. Every user may
// add, change, copy and delete his accounts, whatever his rights on the
// dictionaries; the passwords typed in the editor go to the keyring once
// the account is stored.
class TdictMailAcount : public TdictTemplate
{
    Q_OBJECT
public:
    explicit TdictMailAcount(QWidget* parent = nullptr);

    void UpdateReadOnly() override;
    void AddRecord() override;
    void EditRecord() override;
    void CopyRecord() override;
    void grdDataDblClick() override;

    // Whether the last add, edit or copy was stored.
    bool LastPosted() const { return m_posted; }

protected:
    void FormShow() override;

private:
    TfrmMailAcountEdit* accountEditor() const;
    void afterEdit(bool posted, qint64 editedId);

    bool m_posted = false;
};

} // namespace vcrm
