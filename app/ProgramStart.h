#pragma once
// The program's start: the application title, the six windows created hidden
// in their fixed order, the splash shown modally, then the message loop that
// shows the main window.
#include <QString>
#include <QStringList>

#include <optional>

class QApplication;

namespace framory {

// Creates Form1, RUN_FORM, about_form, logo_flash, sure_Form and Form3, in
// that order (each window's creation handler runs before the next exists),
// and gives the main window's Run button to the conversion window.
void CreateForms();

// Class names of the windows in the order CreateForms made them.
const QStringList& CreationOrder();

// "--help" and "--version" (also "-h", "-V") print their answer to standard
// output and give the exit code; an option the program does not know prints
// the usage to standard error and gives 2. Anything else (a file name, the
// toolkit's own options, a file named after "--") is the window's: nothing.
std::optional<int> AnswerTerminalOptions(int argc, char* argv[]);

// The file named on the command line: the first argument that is not one of
// the toolkit's options, or the one after "--"; empty when there is none.
QString NamedFile(const QStringList& arguments);

// Centres the splash, shows it modally, destroys it, then shows the main
// window and runs the message loop until the main window closes. A file
// named on the command line opens in the main window as a video chosen with
// the Open button would; a compiled help file instead opens the help window
// alone, and the program ends when it closes.
int RunProgram(QApplication& app);

} // namespace framory
