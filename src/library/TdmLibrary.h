#pragma once

#include "core/DataChain.h"

#include <QObject>

namespace vcrm {

class ClientDataSet;
class DataSource;

// The library's data module: the library types (dictionary 65), which are
// also the subject types of a library item's additional information.
class TdmLibrary : public QObject
{
    Q_OBJECT
public:
    explicit TdmLibrary(QObject* parent = nullptr);
    ~TdmLibrary() override;

    const DataChain& LibraryType() const { return m_type; }
    ClientDataSet& cdLibraryType() const { return *m_type.cd; }
    DataSource& dsLibraryType() const { return *m_type.ds; }

private:
    DataChain m_type;
};

extern TdmLibrary* dmLibrary;

} // namespace vcrm
