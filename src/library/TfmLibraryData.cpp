/*
 * Adds the library's own columns to the query behind a section list and names the card that edits
 * its records. The constructor only stores a factory, so a card is made when that factory is
 * called. BuildEngine lets the base class build the engine first, then adds fields to its main
 * FROM item and joins the type table for the type's name.
 */
#include "library/TfmLibraryData.h"

#include "core/sql/TSQLEngine.h"
#include "core/sql/TSQLFields.h"
#include "core/sql/TSQLFrom.h"
#include "framework/TfrmSectionEditItemTemplate.h"
#include "library/TfrmLibraryEdit.h"
#include "platform/i18n/TranslateText.h"

namespace vcrm {

namespace {

constexpr int kDictLibraryTypes = 65;

} // namespace

TfmLibraryData::TfmLibraryData(QWidget* Owner, const QString& RegistryKey, int SectionId)
    : TfmSectionData(Owner, RegistryKey, SectionId)
{
    setObjectName(QStringLiteral("fmLibraryData"));
    EditFormClass = [](QWidget* owner) -> std::unique_ptr<TfrmSectionEditItemTemplate> {
        return std::make_unique<TfrmLibraryEdit>(owner);
    };
}

TfmLibraryData::~TfmLibraryData() = default;

void TfmLibraryData::BuildEngine(int TypeId)
{
    TfmSectionData::BuildEngine(TypeId);
    // Without a positive section id or a main FROM item there is nothing to add fields to, so the
    // engine stays as the base class left it.
    if (SectionId() <= 0 || !MainFromItem())
        return;
    const auto caption = [](const QString& alias) { return TranslateText(alias); };
    const quint8 grid = ffAlwaysSelected | ffGridColumn | ffDefaultSelected | ffFilter;
    const quint8 hidden = ffAlwaysSelected | ffDefaultSelected;
    TSQLFields& fields = MainFromItem()->Fields;
    // the type's id is read with every row (the additional information of a
    // row depends on it) but has no column of its own
    const QString type = QStringLiteral("LibraryType_id");
    fields.AddField(QStringLiteral("cm_LibraryItem.") + type, type, caption(type), dtSystemDictionary, hidden, -1,
                    false, true, kDictLibraryTypes);
    for (const auto& [alias, position] : {std::pair{"Code", 25}, std::pair{"KeyWords", 26}}) {
        const QString name = QString::fromLatin1(alias);
        fields.AddField(QStringLiteral("cm_LibraryItem.") + name, name, caption(name), dtString, grid, position, true,
                        false);
    }
    // A left outer join keeps items whose LibraryType_id is null or matches no type; an inner join
    // would drop them from the list.
    TSQLJoinItem* join = Engine()->Joins().AddJoin(QStringLiteral("cm_LibraryType"), QString(), jkLeftOuter,
                                                   QStringLiteral("cm_LibraryType.id = cm_LibraryItem.LibraryType_id"),
                                                   false);
    const QString typeName = QStringLiteral("LibraryTypeName");
    // Flagged as a grid column only, unlike Code and KeyWords, which are also always selected,
    // selected by default and filterable.
    join->Fields.AddField(QStringLiteral("cm_LibraryType.Name"), typeName, caption(typeName), dtString, ffGridColumn,
                          27, true, false);
}

} // namespace vcrm

#include "moc_TfmLibraryData.cpp"
