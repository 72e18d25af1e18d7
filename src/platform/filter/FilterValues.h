#pragma once

#include "platform/filter/FilterTypes.h"

#include <optional>

namespace vcrm {

// Values of filter conditions: a QString (Text), qlonglong (Integer), double
// (Float), QDate (Date), QDateTime (DateTime), QTime (Time), bool (Boolean)
// or the key of a lookup choice (Lookup). Anything else never reaches a
// condition: the editors parse what the user types with these functions and
// refuse what does not parse.

// The value a text stands for, nullopt when it does not parse: numbers in the
// C or the user's locale, dates with four-digit years ("2026-12-13" or the
// locale's short form), times "HH:MM[:SS]", date-times as a date and a time,
// Booleans as 1/0, true/false or yes/no, lookups by caption.
std::optional<QVariant> ParseFilterValue(FilterDataType type, const QString& text,
                                         const QList<FilterLookupItem>& lookup = {});
// A value converted to the form its type keeps (a stored value read back,
// a number given as text), nullopt when it cannot be. Lookup keys are kept
// as they are, but must not be Null.
std::optional<QVariant> NormaliseFilterValue(FilterDataType type, const QVariant& value);
// The text a value is shown with (dates ISO with four-digit years).
QString FormatFilterValue(FilterDataType type, const QVariant& value);
// The value a new condition starts with.
QVariant DefaultFilterValue(FilterDataType type, const QList<FilterLookupItem>& lookup = {});

// Splits an "in list" text at ';' (blank parts dropped) and parses each part;
// nullopt when any part does not parse or none is left.
std::optional<QVariantList> ParseFilterValueList(FilterDataType type, const QString& text,
                                                 const QList<FilterLookupItem>& lookup = {});

} // namespace vcrm
