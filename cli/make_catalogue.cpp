// Build tool: writes the message catalogue that installations ship.
#include "CatalogueFile.h"

#include "base/Error.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    // The tool takes exactly one argument, the catalogue's path; anything else prints the usage
    // and exits with 2.
    if (argc != 2) {
        std::fputs("usage: zelmora-catalogue FILE\n", stderr);
        return 2;
    }
    try {
        zelmora::cli::writeMessageCatalogue(QString::fromLocal8Bit(argv[1]));
        return 0;
    } catch (const zelmora::Error &error) {
        std::fprintf(stderr, "zelmora-catalogue: %s\n", error.text().toUtf8().constData());
        return 1;
    }
}
