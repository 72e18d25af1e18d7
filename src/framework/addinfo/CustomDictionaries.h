#pragma once

#include "framework/dictionaries/LookupDictionaries.h"

namespace vcrm {

class TWebStyleButton;

// The user's own lookup lists (number 47): name and description, and a
// "Values..." button that opens the chosen list's values (number 48) for
// editing.
class TdictCustom : public TdictLookup
{
    Q_OBJECT
public:
    explicit TdictCustom(QWidget* parent = nullptr);
    TWebStyleButton* btnValues() const { return m_btnValues; }
    void UpdateButtons() override;
    void btnValuesClick();

private:
    TWebStyleButton* m_btnValues = nullptr;
};

// Registers numbers 47 (the custom dictionaries) and 48 (the values of the
// one OpenDictionaryValues selected last).
void RegisterCustomDictionaries();

} // namespace vcrm
