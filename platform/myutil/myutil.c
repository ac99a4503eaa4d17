/* libmyutil: the small file, string and formatted-printing library that ships
 * in LibAV beside the FFmpeg libraries. Thin wrappers over the C library; the
 * log sink calls my_snprintf and my_vsprintf with printf semantics. */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define MYUTIL_EXPORT __attribute__((visibility("default")))

MYUTIL_EXPORT FILE *my_fopen(const char *path, const char *mode) { return fopen(path, mode); }
MYUTIL_EXPORT int my_fclose(FILE *f) { return fclose(f); }
MYUTIL_EXPORT size_t my_fread(void *p, size_t size, size_t n, FILE *f) { return fread(p, size, n, f); }
MYUTIL_EXPORT size_t my_fwrite(const void *p, size_t size, size_t n, FILE *f) { return fwrite(p, size, n, f); }
MYUTIL_EXPORT int my_fseek(FILE *f, long offset, int whence) { return fseek(f, offset, whence); }
MYUTIL_EXPORT long my_ftell(FILE *f) { return ftell(f); }

MYUTIL_EXPORT int my_fprintf(FILE *f, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int n = vfprintf(f, format, args);
    va_end(args);
    return n;
}

MYUTIL_EXPORT int my_snprintf(char *buffer, size_t size, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buffer, size, format, args);
    va_end(args);
    return n;
}

/* The caller's buffer size is unknown here, as with vsprintf itself; the log
 * sink passes a buffer it sized for the message. */
MYUTIL_EXPORT int my_vsprintf(char *buffer, const char *format, va_list args)
{
    return vsprintf(buffer, format, args);
}

MYUTIL_EXPORT double my_strtod(const char *s, char **end) { return strtod(s, end); }
MYUTIL_EXPORT long my_strtol(const char *s, char **end, int base) { return strtol(s, end, base); }
MYUTIL_EXPORT char *my_strtok(char *s, const char *delimiters) { return strtok(s, delimiters); }
