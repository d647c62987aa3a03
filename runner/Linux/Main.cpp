// The program's entry: hands the embedded resource file and argv to the runner.
#include "Drellwick/Drellwick.h"
#include "Linux/DrellwickM.h"
#include "Game_Functions.h"

extern "C" const uint8_t warpline_data_start[];
extern "C" const uint8_t warpline_data_end[];

int main(int argc, char** argv) {
    Runner_SetEmbeddedData(warpline_data_start, size_t(warpline_data_end - warpline_data_start));
    Game_Install();
    return WinMain(argc, argv);
}
