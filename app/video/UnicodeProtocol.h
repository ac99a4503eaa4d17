// The "unicode" file protocol: addresses "unicode:utf8:<UTF-8 path>" carry
// file names the locale's character set cannot express. The library has no
// public way to add a protocol, so the probe reads such an address through
// its own I/O context whose callbacks are these handlers.
#pragma once

#include <cstdint>
#include <string>

struct AVIOContext;

namespace framory {

constexpr const char* UnicodeProtocolName = "unicode";

// Marks the protocol as registered for the process. True when this call
// registered it, false when it already was.
bool RegisterUnicodeProtocol();
bool UnicodeProtocolRegistered();
// How many times registration took place (never more than once).
int UnicodeProtocolRegistrations();

// True when address starts with "unicode:".
bool IsUnicodeAddress(const std::string& address);
// The path part: everything after the first two colons.
std::string UnicodePathOf(const std::string& address);

struct TUnicodeFile;

// Opens the file of address. Flags are the library's AVIO flags (read 1,
// write 2). Returns 0, or a negative error code (-ENOENT when the file
// cannot be opened).
int UnicodeOpen(const std::string& address, int flags, TUnicodeFile** file);
int UnicodeRead(void* file, std::uint8_t* buffer, int size);
int UnicodeWrite(void* file, const std::uint8_t* buffer, int size);
std::int64_t UnicodeSeek(void* file, std::int64_t position, int whence);
void UnicodeClose(TUnicodeFile* file);

// An I/O context reading (and, when opened for it, writing) file; freed
// with FreeUnicodeIOContext, which does not close the file.
AVIOContext* NewUnicodeIOContext(TUnicodeFile* file, bool writable);
void FreeUnicodeIOContext(AVIOContext** context);

} // namespace framory
