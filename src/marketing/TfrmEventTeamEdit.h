#pragma once

#include "forms/TfrmEditTemplate.h"

class QComboBox;

namespace vcrm {

// A member of a campaign's team: the contact, his role in the campaign and
// a description.
class TfrmEventTeamEdit : public TfrmEditTemplate
{
    Q_OBJECT
public:
    explicit TfrmEventTeamEdit(QWidget* parent = nullptr);

    QComboBox* edtPerson_id;
    QComboBox* edtRole_id;

protected:
    void FormShow() override;
};

} // namespace vcrm
