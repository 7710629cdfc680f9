// harbelin --import and --export: boards of another program's dialing list appended to a
// dialing directory, and a directory written out as CSV, without the full-screen terminal. Both
// work in the current directory (the directory of the files) and print what they did.
#pragma once

#include <cstdio>
#include <string>

namespace harbelin {

// The stem of the directory in use: DefaultDirectory of harbelin.cnf, "harbelin" without one.
std::string DirectoryStemInUse();

// The file of the directory stem's part: stem.DIR, then stem2.DIR, stem3.DIR, ... (part 1, 2, 3).
std::string DirectoryPartFile(const std::string& stem, int part);

// Appends the boards of the list into the empty entries of stem.DIR, stem2.DIR, ... (made as
// needed, readable by their owner only), and a harbelin.hosts line for each board whose dialled
// text does not fit an entry's Number, which then holds a made-up telephone number. A password
// longer than an entry holds is kept whole in harbelin.passwords, and said so. Returns the exit
// code: 0 when done, 1 when the list cannot be read or a file cannot be written (then no file is
// changed).
int ImportBoards(const std::string& list_file, const std::string& stem, std::FILE* out,
                 std::FILE* err);

// Writes the entries of stem.DIR and the parts after it as CSV, long passwords whole; 0 when done,
// 1 on failure.
int ExportBoards(const std::string& csv_file, const std::string& stem, std::FILE* out,
                 std::FILE* err);

}  // namespace harbelin
