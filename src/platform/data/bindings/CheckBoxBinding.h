#pragma once

#include "platform/data/bindings/FieldBinding.h"

class QCheckBox;

namespace vcrm {

// A QCheckBox bound to a Boolean field (or an integer 0/1 column); Null
// shows unchecked, or checked for a column where Null means yes.
class CheckBoxBinding : public FieldBinding
{
    Q_OBJECT
public:
    CheckBoxBinding(QCheckBox* editor, DataSource* source, const QString& fieldName);
    void setNullShowsChecked(bool on);

protected:
    void showValue(const Field* field) override;

private:
    QCheckBox* m_edit; // not owned: the parent
    bool m_nullChecked = false;
};

} // namespace vcrm
