#pragma once

// Starts the program: the whole start-up order, then the event loop.
int RunTallix(int argc, char* argv[]);
