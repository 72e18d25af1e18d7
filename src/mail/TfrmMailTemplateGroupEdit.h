#pragma once

#include "forms/TfrmEditTemplate.h"

namespace vcrm {

// A template group: its name and description.
class TfrmMailTemplateGroupEdit : public TfrmEditTemplate
{
    Q_OBJECT
public:
    explicit TfrmMailTemplateGroupEdit(QWidget* parent = nullptr);
};

} // namespace vcrm
