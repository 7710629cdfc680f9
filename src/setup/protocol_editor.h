// The editor of the external protocol table "harbelin.exp", reached from the setup menu.
#pragma once

namespace harbelin {

// Lists the ten protocols by name in a menu until Esc; a chosen one has its name and its two
// batch files edited (Esc in a field only brings its text back) and is written back over its
// own record, the other nine left as they are. A table that cannot be read or written is
// reported in a box naming the file, and the editor returns.
void ProtocolEditor();

}  // namespace harbelin
