// Dialing one directory entry by its number without the directory screen: the /DIAL= option
// and a script's #DIAL.
#pragma once

namespace harbelin {

// Dials entry number (1 to 100) of DirectoryFileName through the redialer, on a blank screen
// with the redialer's panel under the page that holds the entry, until it connects (true) or the
// user gives up (false). A number outside 1 to 100, or a directory that cannot be read whole, is
// reported in a box and nothing is dialled.
bool DialEntryNumber(int number);

}  // namespace harbelin
