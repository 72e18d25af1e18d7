#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vcrm {

// The IIOP address inside a stringified reference: where the object is
// served and the key that names it there.
struct IiopProfile
{
    QString host;
    quint16 port = 0;
    QByteArray objectKey;

    // The first IIOP profile of an "IOR:" text; nothing for texts that are
    // not references or have no IIOP profile.
    static std::optional<IiopProfile> fromIor(const QString& ior);
};

} // namespace vcrm
