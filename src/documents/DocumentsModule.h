#pragma once

namespace vcrm {

// The documents subsystem: its data module (TdmDocuments) and the document
// type (60) and signature type (61) dictionaries.
void RegisterDocumentsModule();

} // namespace vcrm
