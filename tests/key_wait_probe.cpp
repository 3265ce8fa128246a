// Waits for one key on the terminal, in raw mode, as getch() does with no graphics open;
// for the signal tests. Status 0 once a key came, 1 at the end of input.
#include "platform/console.h"

int main() { return getch() == 0; }
