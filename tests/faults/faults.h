#pragma once
// The fault library (libferrox_faults.so), loaded with LD_PRELOAD into the real program, and the
// environment variables that steer it. It counts the calls of seven kinds:
//   open   open, open64, openat, openat64, creat, creat64 (and their fortified forms)
//   write  write, pwrite, pwrite64
//   fsync  fsync, fdatasync
//   rename rename, renameat, renameat2
//   close  close
//   mkdir  mkdir, mkdirat
//   link   link, linkat
//
//   FERROX_FAULT="write:3"        the third write-kind call fails (ENOSPC for writes, for opens
//                                 that create and for mkdir and link, EACCES for other opens,
//                                 EIO for the rest)
//   FERROX_FAULT="rename:2:stop"  the process stops itself (SIGSTOP) before the second rename,
//                                 then makes it as usual once continued
//   FERROX_FAULT="fsync:1:kill"   the process kills itself (SIGKILL) before the first fsync
//   FERROX_FAULT_ERRNO="EIO"      the error of a failing call instead (ENOSPC, EIO or EACCES)
//   FERROX_FAULT_LOG=PATH         every counted call is appended to PATH as one line:
//                                 "<kind> <n> <function> <file>[ <second file>]"; <file> is the
//                                 path named, or the file behind the descriptor.

inline constexpr const char* FaultVariable = "FERROX_FAULT";
inline constexpr const char* FaultErrnoVariable = "FERROX_FAULT_ERRNO";
inline constexpr const char* FaultLogVariable = "FERROX_FAULT_LOG";
