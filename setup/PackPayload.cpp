// Build tool: appends the installer's resources to the setup executable.
// Usage: framory_pack OUTPUT EXECUTABLE [NAME TYPE FILE]...
#include "setup/Payload.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2 || (args.size() - 2) % 3 != 0) {
        std::fprintf(stderr, "usage: framory_pack OUTPUT EXECUTABLE [NAME TYPE FILE]...\n");
        return 2;
    }
    QVector<framory::setup::PackItem> items;
    for (int i = 2; i < args.size(); i += 3)
        items.push_back({args[i], args[i + 1], args[i + 2]});
    QString error;
    if (!framory::setup::packPayload(args[1], items, args[0], &error)) {
        std::fprintf(stderr, "framory_pack: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
