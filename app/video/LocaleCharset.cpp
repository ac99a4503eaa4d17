/*
 * Converts text between UTF-8 and the locale's charset through iconv. ToAnsi and FromAnsi are the
 * two directions over ConvertCharset in lossy mode and ignore its result. AnsiRoundTrips runs both
 * directions strictly, feeding the narrow bytes of the first into the second. LocaleCharset names
 * the narrow side each time.
 */
#include "app/video/LocaleCharset.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <vector>

namespace framory {

bool ConvertCharset(const char* to, const char* from, const std::string& in, std::string& out, bool lossy)
{
    out.clear();
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    std::string input = in;
    char* src = input.data();
    std::size_t srcLeft = input.size();
    std::vector<char> buffer(input.size() * 4 + 16);
    bool ok = true;
    while (srcLeft > 0) {
        char* dst = buffer.data();
        std::size_t dstLeft = buffer.size();
        std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buffer.data(), buffer.size() - dstLeft);
        if (r != static_cast<std::size_t>(-1))
            continue;
        // A full buffer is no failure: src and srcLeft have already moved past what was converted,
        // so the next round goes on with the whole buffer free again.
        if (errno == E2BIG)
            continue;
        if (!lossy) {
            ok = false;
            break;
        }
        // Skip one source character (one UTF-8 sequence or one byte).
        std::size_t skip = 1;
        if (std::strcmp(from, "UTF-8") == 0) {
            auto lead = static_cast<unsigned char>(*src);
            // The lead byte gives the sequence's length: 0xE2 skips three bytes, so one character
            // yields one '?' and not three.
            skip = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        }
        // A sequence cut short at the end must not take the unsigned srcLeft below zero.
        skip = std::min(skip, srcLeft);
        src += skip;
        srcLeft -= skip;
        out += '?';
    }
    iconv_close(cd);
    return ok;
}

const char* LocaleCharset()
{
    const char* codeset = nl_langinfo(CODESET);
    return codeset && *codeset ? codeset : "ANSI_X3.4-1968";
}

std::string ToAnsi(const QString& text)
{
    std::string out;
    ConvertCharset(LocaleCharset(), "UTF-8", text.toStdString(), out, true);
    return out;
}

QString FromAnsi(const std::string& text)
{
    std::string out;
    ConvertCharset("UTF-8", LocaleCharset(), text, out, true);
    return QString::fromStdString(out);
}

bool AnsiRoundTrips(const QString& text)
{
    std::string narrow, back;
    if (!ConvertCharset(LocaleCharset(), "UTF-8", text.toStdString(), narrow, false))
        return false;
    if (!ConvertCharset("UTF-8", LocaleCharset(), narrow, back, false))
        return false;
    // Still compared, as iconv may put a similar character in place of one and report success.
    return QString::fromStdString(back) == text;
}

} // namespace framory
