// The program without the game's native functions, for the test games written in script text.
#include "Drellwick/Drellwick.h"

int main(int argc, char** argv) { return WinMain(argc, argv); }
