#pragma once

#include <string>
#include <string_view>
#include <vector>

// Command lines in the Windows form: one text that the started program splits into its
// arguments. Programs here take an argument vector, so the text is split by the same rules
// before anything is started; no shell ever sees it.
namespace platform {

// Splits a whole command line, program name first. The program name follows its own rule:
// when it starts with a double quote it runs to the next double quote (backslashes are
// plain characters there), otherwise to the first space or tab.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// Splits the parameters that follow a program name. Arguments are separated by spaces and
// tabs outside double quotes; a double quote opens or closes a quoted part, and inside one
// two double quotes stand for one; 2n backslashes before a double quote give n backslashes
// and the quote keeps its meaning, 2n+1 give n backslashes and a literal double quote;
// backslashes anywhere else are plain characters.
std::vector<std::string> SplitArguments(std::string_view parameters);

}  // namespace platform
