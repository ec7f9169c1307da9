#pragma once

#include <memory>

class TfmReports;

// The start-up order up to the shown main window: cursor, names, UI services, splash, translation domains, the
// main window, the splash wait. Needs the QApplication; nullptr when start-up failed (nothing can be shown then).
std::unique_ptr<TfmReports> StartTallix();
// Starts the program: StartTallix, the packages named on the command line, then the event loop.
int RunTallix(int argc, char* argv[]);
