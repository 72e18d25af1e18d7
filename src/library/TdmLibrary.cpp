#include "library/TdmLibrary.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"

namespace vcrm {

TdmLibrary* dmLibrary = nullptr;

TdmLibrary::TdmLibrary(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("dmLibrary"));
    m_type = MakeDataChain(this, QStringLiteral("LibraryType"),
                           QStringLiteral("select * from cm_LibraryType\r\norder by Name"));
    // the type's event handler is kept as it is: the dictionary edits name and description only
    WireRecordWriter(*m_type.cd, QStringLiteral("cm_LibraryType"),
                     {QStringLiteral("Name:50"), QStringLiteral("Description")},
                     QStringLiteral("cmdLibraryTypeDeleteError"));
}

TdmLibrary::~TdmLibrary() = default;

} // namespace vcrm

#include "moc_TdmLibrary.cpp"
