#pragma once

#include "forms/TfrmEditTemplate.h"

class QComboBox;

namespace vcrm {

// One participant of a task: the contact, his role in the task and a note,
// on dmTask's participant list.
class TfrmContactInTaskEdit : public TfrmEditTemplate
{
    Q_OBJECT
public:
    explicit TfrmContactInTaskEdit(QWidget* parent = nullptr);

    QComboBox* edtPerson_id;
    QComboBox* edtTaskRole_id;

    // The chosen contact's name into the row (also after a programmatic choice).
    void ContactChanged();

protected:
    void FormShow() override;
};

} // namespace vcrm
