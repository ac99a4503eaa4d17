#include "app/video/OpenError.h"

#include "app/video/FFmpegFunctions.h"
#include "app/video/LocaleCharset.h"
#include "app/video/UnicodeProtocol.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace framory {

namespace {

// Reads the start of a local file and asks the demuxers whether any of them
// knows it, to tell "no format" from "a known format with a broken header".
bool DataHasKnownFormat(const std::string& address)
{
    std::string path;
    if (IsUnicodeAddress(address))
        path = UnicodePathOf(address);
    else if (address.find(':') == std::string::npos || address[0] == '/')
        path = address;
    else
        return false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    constexpr std::size_t probeSize = 1 << 20;
    std::vector<unsigned char> buffer(probeSize + AVPROBE_PADDING_SIZE, 0);
    std::size_t got = 0;
    while (got < probeSize) {
        ssize_t n = ::read(fd, buffer.data() + got, probeSize - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    AVProbeData pd{};
    pd.filename = address.c_str();
    pd.buf = buffer.data();
    pd.buf_size = static_cast<int>(got);
    // The libraries accept a weak guess only once they have read their
    // whole probing size; for a shorter file a guess must be fairly sure.
    int score = got < probeSize ? AVPROBE_SCORE_RETRY : 0;
    return ff::av_probe_input_format2(&pd, 1, &score) != nullptr;
}

} // namespace

// The open result codes of the libraries' older generation (-42 no format,
// -33 number expected, -22 invalid data, -12 out of memory, -5 I/O error,
// -2 no such file) correspond to these codes of the generation we use:
//   no format       AVERROR_INVALIDDATA when no demuxer knows the data,
//                   AVERROR_DEMUXER_NOT_FOUND, AVERROR(EILSEQ)
//   number expected AVERROR(EDOM)
//   invalid data    AVERROR_INVALIDDATA when a demuxer knows the data but
//                   cannot read its header, AVERROR(EINVAL)
//   out of memory   AVERROR(ENOMEM)
//   I/O error       AVERROR(EIO), AVERROR_EOF (a header cut short)
//   no such file    AVERROR(ENOENT)
QString OpenErrorText(int code, const std::string& address, bool formatGiven, const QString& fileName)
{
    const QString name = FromAnsi(ToAnsi(fileName));
    bool noFormat = code == AVERROR_DEMUXER_NOT_FOUND || code == AVERROR(EILSEQ);
    bool invalid = code == AVERROR(EINVAL);
    if (code == AVERROR_INVALIDDATA) {
        if (!formatGiven && !DataHasKnownFormat(address))
            noFormat = true;
        else
            invalid = true;
    }
    if (noFormat)
        return name + ": Unknown format";
    if (code == AVERROR(EDOM))
        return name +
               ": Incorrect image filename syntax.\r\n"
               "Use '%d' to specify the image number:\r\n"
               "  for img1.jpg, img2.jpg, ..., use 'img%d.jpg';\r\n"
               "  for img001.jpg, img002.jpg, ..., use 'img%03d.jpg'.";
    if (invalid)
        return name + ": Error while parsing header";
    if (code == AVERROR(ENOMEM))
        return name + ": memory allocation error occurred";
    if (code == AVERROR(EIO) || code == AVERROR_EOF)
        return name + ": I/O error occurred\r\nUsually that means that input file is truncated and/or corrupted.";
    if (code == AVERROR(ENOENT))
        return name + ": no such file or directory";
    return name + ": Error while opening file";
}

} // namespace framory
