#pragma once
#include <string>

// How the platform says that something failed: a refusal, empty when all went well, else
// one line of the reason in the terminal's encoding, ready for standard error. A call
// that also makes something returns the refusal and hands what it made out through a
// reference. errno is turned into a reason where it is met (error_text in
// platform/base/terminal_text.h, cannot_write in platform/files/output_file.h), never passed on.
using refusal = std::string;
