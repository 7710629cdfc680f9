// The directory screen's commands on the entries themselves: the entry editor, delete, the text
// search, the sort and the printout. Each works on DirectoryTable and the directory file
// together, or only reads them; none touches CurrentEntry or the marks. A file or printer that
// fails is reported in a box; the table then keeps the change, and the screen goes on.
#pragma once

namespace harbelin {

// Edits every field of the entry at position in turn, then puts it into the table and its
// record. Fields left as they were stay byte for byte as they were.
void EditEntry(int position);

// Asks "Are you sure?"; on Y the entry becomes EmptyEntry in the table and the file.
void DeleteEntry(int position);

// Asks for a text (FindText) and moves the bar to the first entry from the highlighted one on,
// wrapping, whose name contains it without regard to case; nothing moves when none does.
void FindEntry();

// Asks for the key (calls, name, number, last-on date) and the order, sorts the table with the
// exchange sort (empty entries never move to a named place), rewrites the whole file and
// redraws the page. Esc at the first menu changes nothing.
void SortDirectory();

// Prints a header and the 100 entries as text lines ending in CR LF.
void PrintDirectory();

}  // namespace harbelin
