#pragma once

// From the first call on, memory that runs out anywhere (an allocation refused, a thread
// the system cannot give) ends the program with a message on standard error and status
// 1, after the undo (the terminal given back, no file left). Any other exception that
// escapes ends it the same way with status 70, rather than aborting it.
void end_program_when_memory_runs_out();
