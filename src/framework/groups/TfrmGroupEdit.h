#pragma once

#include "framework/groups/TfrmSectionGroupEdit.h"

namespace vcrm {

// The group edit dialog of the contacts' and companies' own group lists:
// name, description, private and dynamic flags (stored "1"/"0"). Only
// administrators change the private flag or a public group's name; a group
// may become dynamic only while it has no members and no rights rows.
class TfrmGroupEdit : public TfrmSectionGroupEdit
{
    Q_OBJECT
public:
    explicit TfrmGroupEdit(QWidget* parent = nullptr);

    QCheckBox* chDynamic() const { return m_chDynamic; }

    // Enables the editors by the rules above for the bound row.
    void UpdateEnabled();
    // Whether the bound row may be saved: a dynamic group must be empty and
    // used by no rights table; otherwise the reason is shown as a warning.
    bool DynamicAllowed();

protected:
    void FormShow() override;
    void btnOKClick() override;

private:
    QCheckBox* m_chDynamic;
};

} // namespace vcrm
