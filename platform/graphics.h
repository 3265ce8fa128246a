#pragma once
#include <cstdint>

// The graphics calls the programs make, in the order they make them. The screen is a
// framebuffer of SELFSIM_SIZE pixels (640x480 unless set), shown in a window or the
// terminal and written to SELFSIM_OUTPUT once the figure is complete
// (platform/base/settings.h). The drivers are built in: initgraph's driver path is not used.

constexpr int16_t DETECT = 0;

// graphresult() codes
constexpr int16_t graphics_ok = 0;
constexpr int16_t graphics_not_detected = -2;
constexpr int16_t graphics_no_memory = -5;
constexpr int16_t graphics_io_error = -12;

// Every program's first call, before its first question: judges what can be known of the
// graphics start (the settings, the output file's folder by a trial temporary made and
// removed there, a screen where no file is asked for), so that a start that must fail
// fails before the dialogue (the failure message on standard output, the reason on
// standard error, status 1); and makes running out of memory end the program with a
// message, and the standard streams blocking for the run.
void check_graphics_start();

// Clears the text screen.
void clrscr();

// Finds a screen or an output file from the settings; driver -2 when there is neither.
void detectgraph(int16_t* driver, int16_t* mode);
// Opens the screen and the output file; with driver DETECT it detects first. It ends the
// dialogue's last line (platform/console/console.h) before the screen opens, and once
// open warns of a very large SVG.
void initgraph(int16_t* driver, int16_t* mode, const char* driver_path);
// The code recorded by the last graphics operation, 0 for success; reading clears it.
int16_t graphresult();
// One line saying why the last failure happened and what to set.
const char* graphics_failure_reason();

int16_t getmaxx();
int16_t getmaxy();
// Width : height of one pixel; square pixels, 10000 : 10000.
void getaspectratio(int16_t* xasp, int16_t* yasp);

// The figure's size in lines, where the caller knows it: for the progress shown while it
// is drawn and the warning before a very large SVG.
void expect_lines(double lines);

// Drawing after a successful start, in colour 15 on 0, solid and one pixel wide, clipped
// to the screen. moveto() sets the current position, which nothing here reads: line()
// takes both of its ends and leaves it as it is. So it is not kept. The user may stop the
// drawing inside line() (Esc, the window closed): the program then ends, with status 1
// and a word when a file was asked for, which is not written, else with status 0.
// Several threads may draw at once (platform/dialogue.h).
void moveto(int16_t x, int16_t y);
void line(int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// Once the figure is complete: ends the progress line and writes the output file, whole
// or not at all, once; a failure is recorded for graphresult(). getch() and closegraph()
// do it first where it has not been done.
void write_figure();

// Waits for one key without echo and returns its first code: from the display while
// graphics is open, at once (0) when none is shown or the figure could not be written;
// otherwise from the console.
int getch();

// Closes the screen, then writes the output file if getch() has not; a failure to write
// it is recorded for graphresult(), at either.
void closegraph();
