#pragma once

#include "core/SectionOpeners.h"

#include <QString>
#include <QVariantMap>

#include <functional>

namespace vcrm {

// What a new-record command ended with: whether the user confirmed the
// editor and, where the serving subsystem knows it, the new record with the
// section button and request that show it. A plain bool converts to it, so
// that a handler which knows no more than "confirmed" returns just that.
struct TNewRecord
{
    TNewRecord(bool Confirmed = false) // NOLINT: the handlers' plain answer
        : Confirmed(Confirmed)
    {
    }
    TNewRecord(qint64 Id, QString Button, TSectionRequest Request)
        : Confirmed(Id > 0), Id(Id), Button(std::move(Button)), GoTo(std::move(Request))
    {
    }
    operator bool() const { return Confirmed; } // NOLINT: read as the old answer

    bool Confirmed = false;
    qint64 Id = 0;          // 0 when unknown
    QString Button;         // "bTask" ...; empty when unknown
    TSectionRequest GoTo;   // shows the record in that section
};

// Adding a record of another section for a record of this one (a task, a
// contact or a project for a company, ...), served by the subsystem that owns
// the record's editor: it opens its editor on a new row preset with Presets
// ("Company_id" ...) and tells whether the user confirmed it. The kinds are
// "Task", "Contact", "Sale" and "Document".
using TNewRecordHandler = std::function<TNewRecord(const QVariantMap& Presets)>;
// An empty handler removes the kind.
void RegisterNewRecordHandler(const QString& Kind, TNewRecordHandler Handler);
// Empty when no subsystem serves the kind.
TNewRecordHandler FindNewRecordHandler(const QString& Kind);

// After a record was created from another section: with the general option
// "Move to record if it's not created in current section" on and the record's
// section not the one shown, asks "msgGotoCreatedRecord" and on Yes shows the
// record there. True when it went there.
bool OfferGoToCreatedRecord(const TNewRecord& Record);
// The same for a record its section shows by its id alone.
bool OfferGoToCreatedRecord(qint64 Id, const QString& Button);

// A main-window command that adds a record of a section which was never
// opened: asks Question (Yes/No); on Yes opens the section, and when Ready
// still says no, shows Warning. True when the section is
// ready for its add command (at once when Ready already says so).
bool PrepareSectionForNewRecord(const QString& Button, const std::function<bool()>& Ready, const QString& Question,
                                const QString& Warning);

} // namespace vcrm
