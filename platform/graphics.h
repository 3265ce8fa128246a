#pragma once
#include <cstdint>

// The graphics platform the programs draw on. Its screen is a framebuffer of
// SELFSIM_SIZE pixels (640x480 unless set), shown in a window or the terminal and
// written to SELFSIM_OUTPUT when graphics closes (platform/settings.h). The drivers are
// built in: the driver path of initgraph is not used.

constexpr int16_t DETECT = 0;

// graphresult() codes
constexpr int16_t graphics_ok = 0;
constexpr int16_t graphics_not_detected = -2;
constexpr int16_t graphics_no_memory = -5;
constexpr int16_t graphics_invalid_mode = -10;
constexpr int16_t graphics_io_error = -12;

// Finds a screen or an output file from the settings; driver -2 when there is neither.
void detectgraph(int16_t* driver, int16_t* mode);
// Opens the screen and the output file; with driver DETECT it detects first.
void initgraph(int16_t* driver, int16_t* mode, const char* driver_path);
// The code recorded by the last graphics operation, 0 for success; reading clears it.
int16_t graphresult();
// One line saying why the last failure happened and what to set.
const char* graphics_failure_reason();

int16_t getmaxx();
int16_t getmaxy();
// Width : height of one pixel; square pixels, 10000 : 10000.
void getaspectratio(int16_t* xasp, int16_t* yasp);

// Drawing after a successful start, in colour 15 on 0, solid and one pixel wide,
// clipped to the screen; line() leaves the current position where it is.
void moveto(int16_t x, int16_t y);
void line(int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// Closes the screen, then writes the output file; a failure to write it is recorded
// for graphresult().
void closegraph();

// For getch(): true while graphics is open; then the key comes from the screen, or at
// once (0) when no screen is shown.
bool graphics_is_open();
int graphics_wait_key();
