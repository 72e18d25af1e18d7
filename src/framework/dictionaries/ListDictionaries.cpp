/*
 * Turns descriptions of simple list dictionaries into registered entries. Each entry holds
 * functions that run later, on request: one makes the window, one the edit dialog where fields are
 * given, and one prepares the data. They ask Source for the module each time, so registration may
 * come before the module is created.
 */
#include "framework/dictionaries/ListDictionaries.h"

#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"

namespace vcrm {

TLookupEditField DictLine(const char* Field, const char* Label, TLookupEditField::Kind Kind)
{
    TLookupEditField f;
    f.field = QString::fromLatin1(Field);
    f.label = QString::fromLatin1(Label);
    f.kind = Kind;
    return f;
}

TLookupColumn DictColumn(const char* Field, unsigned Flags)
{
    return {QString::fromLatin1(Field), Flags};
}

void RegisterListDictionaries(const QList<TListDictionary>& Dictionaries, const TListDictionarySource& Source)
{
    for (const TListDictionary& l : Dictionaries) {
        TDictionaryEntry entry = DictionaryEntry(l.ClassName, l.Keys);
        const QString className = QString::fromLatin1(l.ClassName);
        const QString caption = QString::fromLatin1(l.Caption);
        const QString chain = QString::fromLatin1(l.Chain);
        const QList<TLookupColumn> columns = l.Columns;
        const bool editable = !l.Fields.isEmpty();
        // Captures copies, since the caller's list and Source may be gone when a window is made.
        // Without the module the window starts with no data set.
        entry.CreateWindow = [=](QWidget* owner) {
            auto* window = new TdictLookup(className, caption, columns, Source.Exists() ? Source.List(chain) : nullptr,
                                           false, owner);
            if (!editable)
                window->SetPickOnly();
            return window;
        };
        if (!l.Fields.isEmpty()) {
            const QList<TLookupEditField> fields = l.Fields;
            // Five characters are dropped, so TdictStage would give frmStageEdit.
            const QString form = QStringLiteral("frm") + className.mid(5) + QStringLiteral("Edit");
            entry.CreateEditForm = [=](QWidget* owner) -> TfrmEditTemplate* {
                // A fresh copy for each dialog, so lists bound for one never show up in the next.
                QList<TLookupEditField> bound = fields;
                if (Source.PrepareFields && Source.Exists())
                    Source.PrepareFields(chain, bound);
                return new TfrmLookupEdit(form, bound, Source.Exists() ? Source.List(chain) : nullptr, owner);
            };
        }
        entry.BeforeRequest = [chain, Source](TdictTemplate& w) {
            // The lines below rely on this call not returning, because they use the list without
            // another check.
            if (!Source.Exists())
                RequireDataModule(nullptr, Source.ModuleName);
            // Refreshing comes before opening, and only for the one chain named in Source.
            if (chain == Source.RefreshedChain && Source.Refresh)
                Source.Refresh();
            OpenDictionaryData(w, *Source.List(chain));
        };
        RegisterDictionary(l.Code, std::move(entry));
    }
}

} // namespace vcrm
