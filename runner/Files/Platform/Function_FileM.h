// Function_FileM: the platform side of the file family: starting programs without a shell and
// the command-line words of this process.
#pragma once
#include <string>
#include <vector>

// The words of an argument text by the Windows rules: blanks separate words; a double quote
// starts or ends a quoted run; 2n backslashes before a quote give n backslashes (the quote
// still counts), 2n + 1 give n and a literal quote; "" inside a quoted run is a literal quote.
std::vector<std::string> File_SplitArguments(const char* text);
// Starts program with the words of arguments in folder (null: the current one), never through
// a shell: a bare name is looked up on PATH, a name with a separator is a file name taken from
// the save area or the program folder. With wait, returns once the program has ended, pumping
// the window messages every 50 ms. True when the program was started.
bool File_ExecuteProgram(const char* program, const char* arguments, const char* folder, bool wait);
// Hands file (a URL, or a file name from the save area or the program folder) to the desktop's
// opener as one argument. True when the opener was started.
bool File_ShellExecute(const char* file);
// The words this process was started with (word 0: the program).
std::vector<std::string> File_CommandLineWords();
