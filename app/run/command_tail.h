// The command tail of the unattended mode and the texts made from it.
#pragma once

#include <string>
#include <string_view>

// The tail as the program sees it on POSIX: argv[1..argc-1] joined by single
// blanks, so `inilifter "/a/old | /a/new"` and `inilifter /a/old '|' /a/new`
// give the same text. Blanks and tabs at its start are skipped, as they are
// after the program's name on Windows. Empty without arguments.
std::string JoinCommandTail(int argc, const char* const argv[]);

// `text` without white space (blank, tab, line ends, vertical tab, form feed)
// at either end.
std::string TrimWhiteSpace(std::string_view text);

// The text handed to the conversion: white space removed around the first
// and then the second "|" of `tail`, each only when it is not the last
// character; the rest of the tail stays as it is.
std::string MakeCommandText(const std::string& tail);

// One installation-folder field of the tail, trimmed, followed by "\" unless
// it ends with one, followed by `relative`. Only a backslash counts.
std::string PathInInstallation(std::string_view field,
                               const std::string& relative);

// The folder part of `program_path`: everything up to and including its last
// separator; empty when it has none.
std::string ProgramFolder(const std::string& program_path);

// The tail of a whole command line as Windows hands it over: the text after
// the program's name (in double quotes, or up to the first blank or tab),
// with the blanks and tabs that follow the name skipped, the rest as it
// stands but for its double quotes. Those are dropped: the usual call quotes
// the whole tail (a "|" must be quoted in a console), and no Windows path
// can hold one. So `inilifter "C:\Old | C:\New"` and
// `inilifter C:\Old "|" C:\New` give the tail they give on POSIX.
std::string TailOfCommandLine(std::string_view command_line);
