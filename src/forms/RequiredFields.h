#pragma once

#include <QString>

class QWidget;

namespace vcrm {

class DataSet;
class Field;

// CheckRequiredFields (EditFormRoutines.h) naming the field as the dialog
// Form shows it (RequiredFieldCaption).
bool CheckRequiredFields(DataSet& DataSet, const QWidget* Form);

// The caption of a field as a dialog shows it: the label beside (or the buddy
// label of) the dialog's editor bound to the field, without "&" and trailing
// colons; the field's display label when the dialog has no such editor.
QString RequiredFieldCaption(const Field& Field, const DataSet& DataSet, const QWidget* Form);

} // namespace vcrm
