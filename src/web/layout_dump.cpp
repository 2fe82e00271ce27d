// Prints the page's layout (dm_layout in web_api.cpp) for the build, which
// writes the window's places into the style sheet: the browser then draws
// the window in its place from its first paint, before any script runs.
#include <cstdio>

extern "C" const char* dm_layout();

int main() { return std::puts(dm_layout()) < 0 ? 1 : 0; }
