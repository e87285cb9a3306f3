// DOS (interrupt 21h): files by DOS name inside the issue directory, the printer device,
// the command line, the time of day and string output.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pc {

// DOS error numbers, as the run-time library reports them.
inline constexpr int kDosOk = 0;
inline constexpr int kDosFileNotFound = 2;
inline constexpr int kDosPathNotFound = 3;
inline constexpr int kDosTooManyFiles = 4;
inline constexpr int kDosAccessDenied = 5;
inline constexpr int kDosInvalidHandle = 6;
inline constexpr int kDosDiskFull = 29;       // write fault (out of space)
inline constexpr int kDosReadFault = 30;
inline constexpr int kDosDeviceNotReady = 160; // the printer is off-line

using DosHandle = int;  // >= 5; 0 to 4 are the standard devices
// Standard output: what a program writes there goes to the real standard output of the
// process (through the host, which may hold it until the terminal is restored), its
// CWI-2 text as UTF-8 and its CR LF line ends as LF.
inline constexpr DosHandle kDosStdOut = 1;

struct DosResult {
  int error = kDosOk;     // kDosOk or a DOS error number
  std::uint32_t value = 0;  // a handle, a byte count or a size
  bool ok() const { return error == kDosOk; }
};

// A DOS name such as "DAT\BEVEZ.DAT" or "rodo9.cfg" names a file inside the issue
// directory only. Each part is matched case-insensitively; "..", absolute names and drive
// letters are refused as file not found. "LPT1" (any case, also "LPT1:") is the printer.
// Returns the host path the name stands for, or "" when refused or absent.
std::string DosResolve(std::string_view dos_name);

// Open an existing file for reading (the printer cannot be read).
DosResult DosOpenRead(std::string_view dos_name);
// Create or truncate a file for writing. The old file stays whole until the handle is
// closed after writes that all succeeded: the new content is written aside and renamed
// over it, so a failed save never loses the file that was there. "LPT1" opens the
// printer channel.
DosResult DosCreate(std::string_view dos_name);
// The settings file (a name without a directory part), opened and created as by
// DosOpenRead and DosCreate, except that the user's configuration directory
// ($XDG_CONFIG_HOME/kelvarondis/<the issue directory's own name>/) stands in for an issue
// directory that cannot take it: saved there when the issue directory cannot be written,
// read from there when the issue directory holds none or cannot be written. No other
// file is ever read from or written to that directory.
DosResult DosOpenSettingsRead(std::string_view plain_name);
DosResult DosCreateSettings(std::string_view plain_name);

// Read up to buffer.size() bytes; value = bytes read (0 at the end).
DosResult DosRead(DosHandle handle, std::span<std::uint8_t> buffer);
// Write all bytes; value = bytes written. A short write is reported as kDosDiskFull.
// kDosStdOut is always open for writing.
DosResult DosWrite(DosHandle handle, std::span<const std::uint8_t> bytes);
// The file's size in bytes (function 4202h), the position kept.
DosResult DosFileSize(DosHandle handle);
DosResult DosSeek(DosHandle handle, std::uint32_t position);
DosResult DosClose(DosHandle handle);

// Device information (functions 4400h and 4401h). For the printer channel bit 7 (device)
// is set and bit 5 is raw mode.
DosResult DosGetDeviceInfo(DosHandle handle);
DosResult DosSetDeviceInfo(DosHandle handle, std::uint8_t info_low);

// The command line: ParamCount and ParamStr(1..n) as the program was started.
int DosArgCount();
std::string DosArg(int index);  // 1-based; "" outside 1..count

struct DosTime {
  int hour, minute, second, hundredths;
};
DosTime DosTimeOfDay();

// Function 09h: the text up to (not including) the first "$", through the BIOS teletype.
void DosWriteDollarString(std::span<const std::uint8_t> text);

}  // namespace pc
