// The message for a file the demuxer could not open, in the words users of
// the program have always seen.
#pragma once

#include <QString>

#include <string>

namespace framory {

// The text for the libraries' open result code. address is what the demuxer
// was handed for fileName; formatGiven says the caller named the format, so
// that "no demuxer knows the data" cannot be the reason.
QString OpenErrorText(int code, const std::string& address, bool formatGiven, const QString& fileName);

} // namespace framory
