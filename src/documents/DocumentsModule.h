#pragma once

#include <QtGlobal>

namespace vcrm {

// The documents subsystem: its data module (TdmDocuments), the document
// type (60), signature type (61) and state (62) dictionaries, the Documents
// section, the documents tabs of other sections' records and the
// "Create Document" command.
void RegisterDocumentsModule();

// Adds a document in the Documents section (made and shown when needed)
// with its project preset to SaleId (none for 0 or less); true when the
// user saved it.
bool NewDocument(qint64 SaleId);

} // namespace vcrm
