#pragma once
// framory-convert's command line: one table of options, named after the
// controls of the program's windows, from which both the parsing and --help
// are made.
#include "app/engine/ConversionEngine.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace framory::cli {

struct CommandLine {
    enum class Action { Convert, Help, Version };
    Action action = Action::Convert;
    QStringList videos;
    // Where the pictures go: -o, or a last argument that is a folder (as cp
    // takes one); the current folder when neither.
    QString output = QStringLiteral(".");
    // What every video's run is given; the range, the size and the folder
    // are completed for each video once it is open.
    ConversionSettings settings;
    std::optional<std::int64_t> startUs, endUs;
    std::optional<int> width, height;
    int jobs = 1;
    bool quiet = false;
    bool json = false;
};

struct ParsedCommandLine {
    CommandLine line;
    QStringList errors; // one line per bad argument
};

// `arguments` without the program's name. `isFolder` says whether a name is
// an existing folder (the last argument may be the output folder).
ParsedCommandLine ParseCommandLine(const QStringList& arguments, const std::function<bool(const QString&)>& isFolder);

// --help's text, made from the option table.
QString HelpText();

// Every long option of the table ("--start", ...), for checks that each one
// is documented.
QStringList LongOptionNames();

// What a video's pictures are called without the counter: the file's name
// without folder and without the part from its last "." on.
QString OutputBaseName(const QString& video);

} // namespace framory::cli
