#pragma once

#include "framework/templates/TfrmSelectSectionRecords.h"

#include <QList>

namespace vcrm {

class TfmDocument;

// The document picker: a Documents section of its own (its layout kept under
// "SelectDocuments\<user>") in a modal window.
class TfrmSelectDocuments : public TfrmSelectSectionRecords
{
    Q_OBJECT
public:
    explicit TfrmSelectDocuments(QWidget* parent = nullptr);

    TfmDocument* SectionFrame() const;

    // The one picker window of the run, made on first use; null before.
    static TfrmSelectDocuments* Instance();
    // Frees the picker window (the end of the run).
    static void Release();
};

// Shows the picker titled Caption and gives the chosen ids after OK. Refuses
// (with a message) while the picker is already open: it cannot be used
// inside itself. A picker used before reads its list again.
bool SelectDocuments(const QString& Caption, bool MultiSelect, bool ReadOnly, QList<qint64>& Ids);

} // namespace vcrm
