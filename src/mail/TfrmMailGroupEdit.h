#pragma once

#include "forms/TfrmEditTemplate.h"

class QLineEdit;

namespace vcrm {

// A mail group's name, on the current row of the mail groups list; each
// caller gives the dialog its own caption.
class TfrmMailGroupEdit : public TfrmEditTemplate
{
    Q_OBJECT
public:
    explicit TfrmMailGroupEdit(QWidget* parent = nullptr);

    QLineEdit* eName;
};

} // namespace vcrm
