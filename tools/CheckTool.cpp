// tallix-check: checks report packages and folders of packages before the upload, without a display.
//   tallix-check [--format text|csv|json] [--jobs N] [--lang ru|ua] PATH...
#include "app/CheckCommand.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    return RunCheckCommand(QCoreApplication::arguments().mid(1));
}
