#pragma once

#include "framework/dictionaries/LookupDictionaries.h"

class QComboBox;

namespace vcrm {

// One additional-information type: code, caption, data type, the user or
// system dictionary of a lookup, the section, column and row in the edit
// form, and whether it applies to every subject type.
class TfrmAddInfoTypeEdit : public TfrmLookupEdit
{
    Q_OBJECT
public:
    explicit TfrmAddInfoTypeEdit(QWidget* parent = nullptr);

    // The user dictionary only for data type 5, the system lookup only for 6.
    void UpdateDictionaryControls();
    // Data type 5 needs a user dictionary (the system lookup is cleared), 6 a
    // system lookup (the user dictionary is cleared); without, a warning and
    // the dialog stays open.
    void btnOKClick() override;

    QComboBox* DataTypeEditor() const { return m_dataType; }
    QComboBox* SystemLookupEditor() const { return m_systemLookup; }

protected:
    void FormShow() override;

private:
    QComboBox* m_dataType = nullptr;
    QComboBox* m_systemLookup = nullptr;
    QComboBox* m_section = nullptr;
};

// The caption key of a data type 1 to 6 ("String" ... "System lookup").
QString AddInfoDataTypeKey(int FieldDataType);

// Registers number 32, the additional-information types.
void RegisterAddInfoTypeDictionary();

} // namespace vcrm
