// Text between UTF-8 and the locale's narrow character set: the demuxer is
// handed file names in that set, and messages name files as it shows them.
#pragma once

#include <QString>

#include <string>

namespace framory {

// Converts between two character sets by iconv name. With lossy on,
// characters the target cannot hold become '?'; otherwise such a character
// fails the whole conversion.
bool ConvertCharset(const char* to, const char* from, const std::string& in, std::string& out, bool lossy);

// The locale's narrow character set ("ANSI_X3.4-1968" when it names none).
const char* LocaleCharset();

// The text in the locale's narrow set, '?' for what it cannot hold.
std::string ToAnsi(const QString& text);
QString FromAnsi(const std::string& text);

// True when the text survives the trip to the locale's set and back.
bool AnsiRoundTrips(const QString& text);

} // namespace framory
