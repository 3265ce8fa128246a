#pragma once

// What an instance of a program knows of the others that draw the same figure with it
// (page_threads.cpp): the lines it has drawn itself, as its display last saw them, which
// the page is told with each item it takes, so that each display can tell the whole
// figure's progress.
extern double lines_drawn_here;
