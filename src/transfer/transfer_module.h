// The transfer folder's module start: what the rest of the program reaches the transfers by.
#pragma once

namespace harbelin {

// Registers PgUp (the upload menu) and PgDn (the download menu) with their items in the File
// menu.
void StartTransfer();

}  // namespace harbelin
