#pragma once

#include "framework/dictionaries/TdictTemplate.h"

namespace vcrm {

class TWebStyleButton;

// A result window of the search for double entries: the contact pairs
// (dictionary 44, "TdictDuplicate") or the company pairs (45,
// "TdictDuplicateCompany") of dmDuplicate, with "Go to contact..." or "Go to
// company..." opening the row's record in its section. The window stays
// open beside the main window while the user goes to records; a row may be
// deleted (its record goes through the shared delete rules), nothing else
// is written here.
class TdictDuplicate : public TdictTemplate
{
    Q_OBJECT
public:
    TdictDuplicate(bool Companies, QWidget* parent = nullptr);

    bool Companies() const { return m_companies; }
    TWebStyleButton* btnGoTo() const { return m_btnGoTo; }

    void btnGoToClick();
    void UpdateButtons() override;
    void grdDataDblClick() override;

protected:
    void FormShow() override;

private:
    bool m_companies;
    TWebStyleButton* m_btnGoTo; // child
};

} // namespace vcrm
