#pragma once

// Standard input and output left non-blocking by another program would turn a wait for
// the next answer into the end of input, and a full pipe into a write error: they are
// made blocking for the run, and given back as they were when it ends in any way.
void make_streams_blocking();
