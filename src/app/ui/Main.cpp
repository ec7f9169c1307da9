/*
 * Program entry point: passes the command line to RunTallix and returns its exit code.
 */
#include "app/ui/Application.h"

int main(int argc, char* argv[])
{
    return RunTallix(argc, argv);
}
