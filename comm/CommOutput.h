#pragma once
// The communication object's diagnostic lines: each goes to standard output with "\r\n" appended.
// Tests redirect them.
#include <functional>
#include <string>

void CommPrint(const std::string& line);
// Replaces the destination of the lines; an empty function restores standard output.
void SetCommOutput(std::function<void(const std::string&)> sink);
