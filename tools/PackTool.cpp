// tallix-pack: packs a package document into a ".pkg" archive, the way the program saves packages.
//   tallix-pack <data.xml> <package.pkg>
#include "base/Exception.h"
#include "base/Helpers.h"
#include "model/Archive.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: tallix-pack <data.xml> <package.pkg>\n");
        return 2;
    }
    try {
        TTempDir work;
        if (!QFile::copy(args[1], work.FilePath(QStringLiteral("data.xml"))))
            throw Exception(QStringLiteral("cannot read %1").arg(args[1]));
        ZipFiles(args[2], QStringLiteral("data.xml"), work.Path());
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
