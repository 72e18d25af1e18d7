#pragma once

#include <QList>
#include <QString>
#include <QVariant>

class QWidget;

namespace vcrm {

// One additional-information value handed between an edit dialog and its
// additional-information editors: the cm_AddInfoType id and the value (text,
// number, date, the id of a chosen list entry, or Null).
struct TAddInfoValue
{
    int InfoTypeId = 0;
    QVariant Value;
};
using TAddInfoValues = QList<TAddInfoValue>;

// A name under which a script reaches one additional field: the name as the
// script writes it, the field's caption, and whether it is the shown text of
// a lookup field rather than its value.
struct TAddInfoScriptField
{
    QString Code;
    QString Caption;
    bool IsCaption = false;
};

// What an edit dialog asks of its additional-information frame (the runtime
// editor of a record's additional fields). The dialogs hold the frame through
// this interface, so they work the same with or without one.
class IAddInfoFrame
{
public:
    virtual ~IAddInfoFrame() = default;

    // Builds the editors of the fields that apply to the record.
    virtual void BuildFieldEditors() = 0;
    // Whether a field with this code exists (codes compared in upper case).
    virtual bool HasFieldCode(const QString& Code) const = 0;
    virtual QVariant GetFieldValue(const QString& Code) const = 0;
    virtual void SetFieldValue(const QString& Code, const QVariant& Value) = 0;
    // The editor of the field whose code, without its first character, is
    // given; nullptr when there is none.
    virtual QWidget* GetFieldControl(const QString& CodeTail) const = 0;
    // The fields' script names, in the order the editors were built.
    virtual QList<TAddInfoScriptField> ScriptFields() const = 0;
    virtual void SetRecordId(qint64 Id) = 0;
    // Stores the editors' values for the record id given last.
    virtual void SaveValues() = 0;
    // Puts the values into the editors without reporting them as changes.
    virtual void SetValues(const TAddInfoValues& Values) = 0;
    // Whether the record type may be changed in this frame, and making its
    // editor editable or not.
    virtual bool CanEditSubjType() const = 0;
    virtual void SetSubjTypeEditable(bool Editable) = 0;
    // A value chosen in the frame that another user deleted, found gone by
    // a save: when Column is the frame's own (the record's type), its box no
    // longer offers Value, and true.
    virtual bool ChosenValueGone(const QString& Column, const QVariant& Value) = 0;
};

} // namespace vcrm
