#pragma once

#include "platform/data/bindings/FieldBinding.h"

class QLineEdit;
class QString;

namespace vcrm {

// Shows `text` in the box whole, typing limited to `size` characters (0:
// unlimited): a longer text stored (by an older version, an import, a
// script, a wider column) is not cut by the box, where the user's next key
// would write its beginning back in place of it.
void SetWholeText(QLineEdit* box, const QString& text, int size);

// How a box's limit counts: as a column counts characters (a pair of
// surrogates is one), or in UTF-16 units, as a check elsewhere counts them
// (a password's length).
enum class BoxLength { Characters, Units };

// Limits what is typed, pasted or dropped into the box to `size`: what goes
// beyond is cut before the pair it would split, so the box never holds, and
// never saves, half of a character. A box with a validator of its own (a
// number) keeps the plain limit.
void SetBoxMaxLength(QLineEdit* box, int size, BoxLength count = BoxLength::Characters);

// The box's limit in characters as a column counts them.
int BoxMaxCharacters(const QLineEdit* box);

// True when the box takes any text: it has no validator but the one that
// keeps its characters whole.
bool TakesAnyText(const QLineEdit* box);

// A QLineEdit bound to a field: the text is the field's text, its length
// limited to the field's size; numbers are checked while typed, dates are
// written when editing ends. An empty text writes Null.
class LineEditBinding : public FieldBinding
{
    Q_OBJECT
public:
    LineEditBinding(QLineEdit* editor, DataSource* source, const QString& fieldName);

    // A number is shown with this many decimals (money: 2), as the lists
    // beside the box write it; -1, the default, shows the digits it has.
    void setDecimals(int decimals);

protected:
    void showValue(const Field* field) override;

private:
    QLineEdit* m_edit; // not owned: the parent
    int m_decimals = -1;
};

} // namespace vcrm
