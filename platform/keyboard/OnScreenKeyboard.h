#pragma once
// The desktop's on-screen keyboard, which the New Study and Search dialogs start with a button:
// "onboard", else "florence", looked up in the folders of PATH and started by its absolute path
// with an argument vector (no shell), detached from the program: it is not waited for, it outlives
// the program, and no zombie is left. When neither is installed nothing happens and nothing is
// shown. Plain C++; any thread.

#include <string>
#include <string_view>

namespace osk {

// The keyboard programs, in the order they are looked for.
inline constexpr const char* kKeyboardPrograms[] = {"onboard", "florence"};

// The absolute path of the first keyboard program that is an executable file in one of the folders
// of `searchPath` (a PATH value: folders separated by ':'; empty and relative folders are skipped,
// so a keyboard in the working directory is never taken). Empty when there is none.
std::string FindKeyboardProgram(std::string_view searchPath);

// Starts the keyboard found in `searchPath` with no arguments, detached. False when none was found
// or the process could not be made; the program's caller ignores the result.
bool StartKeyboard(std::string_view searchPath);
// The same, with the PATH of the environment.
bool StartKeyboard();

} // namespace osk
