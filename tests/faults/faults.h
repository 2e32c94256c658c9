#pragma once
// The two ways of putting faults into the terminal program, steered by the same environment
// variables, and those variables.
//
// The fault library (libferrox_faults.so, POSIX only), loaded with LD_PRELOAD into the real
// program, counts the C library calls of seven kinds:
//   open   open, open64, openat, openat64, creat, creat64 (and their fortified forms)
//   write  write, pwrite, pwrite64
//   fsync  fsync, fdatasync
//   rename rename, renameat, renameat2
//   close  close
//   mkdir  mkdir, mkdirat
//   link   link, linkat
// The fault program (ferrox-console-faults, every system; a test build's, never shipped) is the
// terminal program with a faulting system put in front of the build's own, and counts the calls
// of the system seam (system/system.h) instead:
//   open   Open                 write  Write, WriteAt       fsync  Sync, SyncDirectory
//   rename Replace              close  Close                mkdir  MakeDirectory
//   link   HardLink
//
//   FERROX_FAULT="write:3"        the third write-kind call fails (ENOSPC for writes, for opens
//                                 that create and for mkdir and link, EACCES for other opens,
//                                 EIO for the rest)
//   FERROX_FAULT="rename:2:stop"  the process stops before the second rename (see below), then
//                                 makes it as usual once let go on
//   FERROX_FAULT="fsync:1:kill"   the process kills itself before the first fsync (SIGKILL; on
//                                 Windows TerminateProcess with FaultKillExitCode)
//   FERROX_FAULT="rename:1:throw" the first rename throws FaultThrownText (std::runtime_error),
//                                 as a call that cannot go on would; the fault program only
//   FERROX_FAULT_ERRNO="EIO"      the error of a failing call instead (ENOSPC, EIO or EACCES)
//   FERROX_FAULT_LOG=PATH         every counted call is appended to PATH as one line:
//                                 "<kind> <n> <function> <file>[ <second file>]"; <file> is the
//                                 path named, or the file behind the descriptor or handle.
//   FERROX_FAULT_STOPPED=PATH     where a stop is made: the process creates PATH and waits until
//                                 it is gone (tests/support/child_process sets it for each child)

inline constexpr const char* FaultVariable = "FERROX_FAULT";
inline constexpr const char* FaultErrnoVariable = "FERROX_FAULT_ERRNO";
inline constexpr const char* FaultLogVariable = "FERROX_FAULT_LOG";
inline constexpr const char* FaultStoppedVariable = "FERROX_FAULT_STOPPED";

// How a process that killed itself on Windows ends, for the tests to tell it from an exit: the
// status a POSIX shell gives a process ended by SIGKILL.
inline constexpr int FaultKillExitCode = 128 + 9;

// What a call made to throw throws.
inline constexpr const char* FaultThrownText = "a call of the system failed on purpose";
