#pragma once

#include "framework/IAddInfoFrame.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace vcrm {

class SqlQuery;
class TSQLEngine;

// The edit dialog of a section's record as the record list drives it, in
// this calling order: SetSection, the list's preparation event, for a copy
// SetDefaultValues and SetAddInfoValues, SetSQL (then the statement's
// parameters on GetQuery), SetRecordId, Open, SetReadOnly, ShowModal; after
// OK the list reads GetRecordId (a new record's id).
class ISectionEditForm
{
public:
    virtual ~ISectionEditForm() = default;

    virtual void SetSection(int SectionId, TSQLEngine* Engine) = 0;
    // Throws Error when the two lists differ in length.
    virtual void SetDefaultValues(const QStringList& Names, const QVariantList& Values) = 0;
    virtual void SetAddInfoValues(const TAddInfoValues& Values) = 0;
    virtual void SetSQL(const QString& Text) = 0;
    // The query the record statement runs on (its parameters are bound here).
    virtual SqlQuery& GetQuery() = 0;
    virtual void SetRecordId(qint64 Id) = 0;
    virtual qint64 GetRecordId() const = 0;
    // 0 insert, 1 edit, 2 copy.
    virtual void Open(int Mode) = 0;
    virtual void SetReadOnly(bool Value) = 0;
    // True when the user closed the dialog with OK (the record is saved).
    virtual bool ShowModal() = 0;
};

} // namespace vcrm
