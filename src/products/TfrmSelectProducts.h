#pragma once

#include "framework/templates/TfrmSelectSectionRecords.h"

#include <QList>

namespace vcrm {

class TfmProduct;

// The product picker: a Products section of its own (its layout kept under
// "SelectProducts\<user>") in a modal window.
class TfrmSelectProducts : public TfrmSelectSectionRecords
{
    Q_OBJECT
public:
    explicit TfrmSelectProducts(QWidget* parent = nullptr);

    TfmProduct* SectionFrame() const;

    // The one picker window of the run, made on first use; null before.
    static TfrmSelectProducts* Instance();
    // Frees the picker window (the end of the run).
    static void Release();
};

// Shows the picker titled Caption and gives the chosen ids after OK. Refuses
// (with a message) while the picker is already open: it cannot be used
// inside itself.
bool SelectProducts(const QString& Caption, bool MultiSelect, bool ReadOnly, QList<qint64>& Ids);
// One product; -1 when none was chosen.
qint64 SelectProduct(const QString& Caption, bool ReadOnly);
// Makes the picker reachable through the core's service for the subsystems
// below this one.
void InstallProductPickerService();

} // namespace vcrm
