#pragma once

namespace vcrm {

// The desktop notes: the Notes section, the note service of the other
// sections, and the reload of the section when the notes program reports a
// change.
void RegisterNotesModule();

} // namespace vcrm
