#pragma once

#include <QList>
#include <QtGlobal>

class QString;

namespace vcrm {

// The modal product picker: the Products section shown for choosing one or
// several products. The products subsystem installs it; sections below it
// (a campaign's products) reach it here. Without it there is no pick.
class IProductPicker
{
public:
    virtual ~IProductPicker() = default;

    // Shows the picker titled Caption; true and the chosen ids (in the list's
    // order) after OK, false after a cancel or when the picker is already open.
    virtual bool SelectProducts(const QString& Caption, bool MultiSelect, bool ReadOnly, QList<qint64>& Ids) = 0;
    // One product: its id, -1 when none was chosen.
    virtual qint64 SelectProduct(const QString& Caption, bool ReadOnly) = 0;
};

IProductPicker* ProductPicker();
void InstallProductPicker(IProductPicker* picker); // not owned; nullptr removes it

} // namespace vcrm
