/*
 * Turns typed times into microseconds and back into text. ParseTimeArgument splits the fraction
 * off at the first dot, then folds the colon fields from left to right into seconds; a field that
 * a helper refuses makes the whole text invalid.
 */
#include "app/cli/TimeArgument.h"

#include <QStringList>

namespace framory::cli {

namespace {

constexpr std::int64_t kMicroseconds = 1000000;
constexpr std::int64_t kLongestHours = 100000;

// A run of decimal digits, at most `maxDigits` of them (so no field can
// overflow on its way in).
std::optional<std::int64_t> WholeNumber(const QString& digits, int maxDigits)
{
    if (digits.isEmpty() || digits.size() > maxDigits)
        return std::nullopt;
    std::int64_t value = 0;
    for (QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

// ".25" -> 250000; digits past the sixth round the microsecond half up.
std::optional<std::int64_t> FractionMicroseconds(const QString& digits)
{
    if (digits.isEmpty() || !WholeNumber(digits, int(digits.size())))
        return std::nullopt;
    std::int64_t micro = 0;
    for (int i = 0; i < 6; ++i)
        micro = micro * 10 + (i < digits.size() ? digits[i].unicode() - '0' : 0);
    // The carry may make a full second: ".9999995" gives 1000000, which the caller's sum takes in
    // correctly.
    if (digits.size() > 6 && digits[6] >= QLatin1Char('5'))
        ++micro;
    return micro;
}

} // namespace

std::optional<std::int64_t> ParseTimeArgument(const QString& text)
{
    QString clock = text.trimmed();
    std::int64_t fraction = 0;
    // A second dot lands in the fraction and is refused there as a non-digit, as is a dot with
    // nothing after it.
    const qsizetype dot = clock.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        const auto f = FractionMicroseconds(clock.mid(dot + 1));
        if (!f)
            return std::nullopt;
        fraction = *f;
        clock.truncate(dot);
        if (clock.isEmpty()) // ".5"
            clock = QStringLiteral("0");
    }
    const QStringList fields = clock.split(QLatin1Char(':'));
    if (fields.size() > 3)
        return std::nullopt;
    std::int64_t seconds = 0;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const bool leading = i == 0;
        // Only the first field may be large: "90" and "90:00" are valid, "1:90" is not.
        const auto value = WholeNumber(fields[i], leading ? 12 : 2);
        if (!value || (!leading && *value >= 60))
            return std::nullopt;
        // "1:02:03" runs through 1, 62 and 3723.
        seconds = seconds * 60 + *value;
        // Checked after each field, so the next multiplication by 60 starts from a bounded value
        // and cannot overflow.
        if (seconds > kLongestHours * 3600)
            return std::nullopt;
    }
    return seconds * kMicroseconds + fraction;
}

QString TimeArgumentText(std::int64_t microseconds)
{
    // Rounded to milliseconds before the split, so 59999500 carries into the minutes as
    // "00:01:00.000".
    const std::int64_t ms = (microseconds + 500) / 1000;
    return QStringLiteral("%1:%2:%3.%4")
        .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
        .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

} // namespace framory::cli
